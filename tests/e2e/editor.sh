#!/bin/bash
# The map editor as a player meets it: from the title menu into the editor,
# a new map with two HQs and a factory painted, named and saved; then the
# hotseat set-up lists it and a game starts on it.
set -u
game="$1"
root="$2"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/front_end.sh"

shipped_content
name="Alpha Base"   # sorts before every shipped map, so the set-up selects it
# Whether the pointer is at X,Y of the window.
pointer_in_window_at() {
    local px py wx wy
    read -r px py < <(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | paste -sd' ')
    read -r wx wy < <(xdotool getwindowgeometry --shell "$wid" | sed -n 's/^[XY]=//p' | paste -sd' ')
    [ "$((px - wx)),$((py - wy))" = "$1,$2" ]
}

start_game
wait_log "---Successfully finished first loop of main menu---"
click_logs 370 297 "Entered the map editor's start screen"      # Map Editor
click_logs 280 585 "Entered the map editor's new map screen"    # New Map
click_logs 320 225 "Entered the map editor's painting screen"   # Create New: 20x18
# The painting screen puts the pointer at 320,240 as it begins; a move made
# before the server did so would be undone.
wait_until "the painting screen never put the pointer at 320,240" pointer_in_window_at 320 240
click_at 720 387                      # Buildings
click_at 681 36 0.4                  # the HQ of player 1
click_at 112 112 0.4                 # on tile 3,3
click_at 721 36 0.4                  # the HQ of player 2
click_at 336 272 0.4                 # on tile 10,8
click_at 721 156 0.4                 # a factory of player 1
click_at 144 112 0.4                 # on tile 4,3
# The box forgets keys typed before it opened.
click_logs 510 589 "Text box opened: Name of the map:"          # Name
entered=$(log_count "Text box entered")
xdotool type --delay 50 "$name"
xdotool key Return
wait_until "the name box did not take Return" logged_more "Text box entered" "$entered"
click_at 595 589                      # Save
wait_until "the editor saved no map" test -s "maps/$name.map"
# The AI profile is written after the map.
wait_until "the editor saved no AI profile" test -f "maps/$name.ai"
[ "$(sed -n 3p "maps/$name.map")" = "2" ] || fail "the saved map is not for two players"
row=$(sed -n 7p "maps/$name.map")     # the tiles of row 3
set -- $row
[ "$7 $8 $9 ${10}" = "400 0 402 0" ] || fail "row 3 does not hold the HQ and the factory: $row"
set -- $(sed -n 12p "maps/$name.map")
[ "${21} ${22}" = "400 1" ] || fail "row 8 does not hold the second HQ"

click_logs 40 589 "Entered the map editor's start screen"       # Back
click_logs 60 585 "---Successfully finished first loop of main menu---"  # Back to the title menu
click_logs 480 190 "Loading the list of maps..."                # Hotseat
wait_until "the hotseat set-up never listed its maps" list_loaded
click_at 720 580                      # Start
wait_log "  Selected map: (2P) $name"
running_game_dumps
quit_game
echo "a map painted in the editor was saved, listed and played"
