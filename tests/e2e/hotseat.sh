#!/bin/bash
# The front end as a player meets it: the title menu after the intro, Hotseat,
# Start on a shipped map, two turns ended from the side panel and the game
# saved from the general menu; then, started again, the load-game screen
# continuing that saved game.
set -u
game="$1"
root="$2"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/front_end.sh"

shipped_content

# Ends the turn and waits for the next one to start ($1: the "New turn" lines then).
# A loaded machine can run no tick during a short press, so the press is held
# a while and given again when no turn came of it.
turns_started() { [ "$(grep -cxF "New turn" ostdebug.txt)" -ge "$1" ]; }
end_turn() {
    for _ in 1 2 3; do
        click_at 683 590 0.3          # End Turn
        wait_or_stall turns_started "$1" && return 0
    done
    fail "End Turn did not start turn $1"
}
# The save menu, once built, puts the pointer at (320, 245): seen, the slots
# are there. False when it did not open; the caller tries again.
pointer_at() {
    eval "$(xdotool getmouselocation --shell)"
    [ "$X" = "$1" ] && [ "$Y" = "$2" ]
}
wait_save_menu() {
    eval "$(xdotool getmouselocation --shell)"
    wait_or_stall pointer_at "$X" $((Y + 75))
}
# Options, Save Game, a slot, the name typed into the box; waits for the file.
# Keys typed before the box opens are dropped, so a wrong name is typed again.
save_through_menu() {
    rm -f "saves/game$1.sav"
    for _ in 1 2 3; do
        click_at 760 590              # Options: the general menu
        click_at 320 170
        wait_save_menu || continue
        boxes=$(log_count "Text box opened")
        click_at 320 $((150 + 25 * $1))
        # The box forgets keys typed before it opened.
        wait_or_stall logged_more "Text box opened" "$boxes" || continue
        xdotool key --delay 20 $(printf 'BackSpace %.0s' $(seq 1 20))
        xdotool type --delay 50 "$2"
        xdotool key Return
        wait_or_stall test -s "saves/game$1.sav"
        [ "$(head -1 "saves/game$1.sav" 2>/dev/null)" = "$2" ] && break
        sleep 0.5
    done
    [ -s "saves/game$1.sav" ] || fail "saving through the general menu wrote no saves/game$1.sav"
    [ "$(head -1 "saves/game$1.sav")" = "$2" ] || fail "slot $1 is not named $2: $(head -1 "saves/game$1.sav")"
    grep -q "Couldn't save" ostdebug.txt && fail "the save failed: $(grep "Couldn't save" ostdebug.txt)"
}
# The dump lists every slot; a slot without a unit keeps whatever the last
# turn start left in it, so only the units that exist are compared.
keep_dumps() {
    running_game_dumps
    mkdir -p "$1"
    cp unitmap.txt ownermap.txt "$1/"
    awk '/^PLAYER|^  UNIT /{ if (keep) printf "%s", buf; buf = ""; keep = 0 }
         /^PLAYER/{ print; next }
         { buf = buf $0 "\n" }
         /exists: +1$/{ keep = 1 }
         END { if (keep) printf "%s", buf }' ostreldump.txt > "$1/ostreldump.txt"
}

# Hotseat from the title menu on a shipped map; two turns played, then saved
# into slot 0 through the side panel and the general menu.
start_game
wait_log "---Successfully finished first loop of main menu---"
click_logs 480 190 "Loading the list of maps..."                # Hotseat
wait_until "the hotseat set-up never listed its maps" list_loaded
click_at 720 580                      # Start
wait_log "  Selected map: "
wait_log "New turn"
running_game_dumps
map=$(grep -F "  Selected map: " ostdebug.txt | head -1 | sed 's/^  Selected map: //')
[ -f "maps/${map:5}.map" ] || fail "the game started on no shipped map: $map"
screenshot_with_content
end_turn 2
end_turn 3
save_through_menu 0 Evening
players=$(grep -oE "^  [0-9]+ players" ostdebug.txt | head -1 | awk '{print $1}')
grep -qx "pturn $((2 % ${players:-1}))" saves/game0.sav ||
    fail "two turns of $players players saved the wrong player: $(grep pturn saves/game0.sav)"
keep_dumps before
quit_game
grep -qxF "lastmap = $map" data/ostrel.ini || fail "the started map was not kept as the last map"

# Loaded again: the same world, and saved again it is the same file.
start_game
wait_log "---Successfully finished first loop of main menu---"
click_logs 620 120 "Entered the load game screen"               # Load Game
click_at 330 92                       # slot 0, "Evening"
keep_dumps after
grep -q "Couldn't load" ostdebug.txt && fail "the saved game was refused: $(grep "Couldn't load" ostdebug.txt)"
for f in ostreldump.txt unitmap.txt ownermap.txt; do
    cmp -s "before/$f" "after/$f" || fail "$f differs after loading: $(diff "before/$f" "after/$f" | head -5)"
done
save_through_menu 1 Evening
cmp -s saves/game0.sav saves/game1.sav || fail "the loaded game saved differently: $(diff saves/game0.sav saves/game1.sav | head -5)"
quit_game
echo "hotseat played and saved from the title menu, and the saved game continued"
