#!/bin/bash
# A hotseat game with every seat on the computer plays by itself: the seats
# are switched to AI, Start, and the computer players take turn after turn
# while the window keeps being drawn.
set -u
game="$1"
root="$2"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/front_end.sh"

shipped_content
# The small two-player map's ground with its infantry alone, four a side, so
# that a turn takes seconds: each unit's move is played out tick by tick.
# Its lines: width, height, players, a row of tiles per line, then one number
# per line of each unit (x, y, type, owner) up to -1.
awk 'NR <= 21 { print; next }
     $1 == -1 { exit }
     { u[n++] = $1 }
     END { for (i = 0; i + 3 < n; i += 4) if (u[i + 2] == 0) print u[i] "\n" u[i + 1] "\n" u[i + 2] "\n" u[i + 3]; print -1 }' \
    maps/Ford.map >maps/Outpost.map
cp maps/Ford.ai maps/Outpost.ai
if grep -q '^lastmap' data/ostrel.ini; then
    sed -i 's/^lastmap = .*/lastmap = (2P) Outpost/' data/ostrel.ini
else
    echo "lastmap = (2P) Outpost" >> data/ostrel.ini
fi

finished_turns() { grep -cxF "Finished AI turn" ostdebug.txt 2>/dev/null || true; }
turns_finished() {
    ended && fail "the program ended during the computer's turn"
    [ "$(finished_turns)" -ge "$1" ]
}

start_game
wait_log "---Successfully finished first loop of main menu---"
click_at 480 190                      # Hotseat
wait_log "Loading the list of maps..."
sleep 0.3
for seat in 0 1 2 3; do
    click_at 200 $((116 * seat + 39))   # Human -> AI
done
click_at 720 580                      # Start
wait_log "  Selected map: (2P) Outpost"
running_game_dumps

# Several turns, each ended by the computer, with the view drawn meanwhile.
for want in 1 2 3; do
    wait_until "the computer's turn $want never ended" turns_finished "$want"
    screenshot_with_content
done
grep -qF "AI thought:" ostdebug.txt || fail "no unit of the computer was deliberated"
[ "$(grep -cxF "New turn" ostdebug.txt)" -ge 3 ] || fail "the turns did not pass to the next player"
quit_game
echo "every seat on the computer: $(finished_turns) turns played by themselves"
