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

log_count() { grep -cF -- "$1" ostdebug.txt 2>/dev/null; }

start_game
wait_log "---Successfully finished first loop of main menu---"
click_at 370 297                      # Map Editor
sleep 0.5
click_at 280 585                      # New Map
sleep 0.3
click_at 320 225                      # Create New: 20x18
sleep 0.3
click_at 720 387                      # Buildings
click_at 681 36 0.4                  # the HQ of player 1
click_at 112 112 0.4                 # on tile 3,3
click_at 721 36 0.4                  # the HQ of player 2
click_at 336 272 0.4                 # on tile 10,8
click_at 721 156 0.4                 # a factory of player 1
click_at 144 112 0.4                 # on tile 4,3
click_at 510 589                      # Name
sleep 0.5
xdotool type --delay 50 "$name"
xdotool key Return
sleep 0.3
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

before=$(log_count "---First loop through main menu---")
click_at 40 589                       # Back to the editor's start screen
sleep 0.3
click_at 60 585                       # Back to the title menu
back_at_title() { [ "$(log_count "---First loop through main menu---")" -gt "$before" ]; }
wait_until "the editor did not lead back to the title menu" back_at_title
sleep 0.3
click_at 480 190                      # Hotseat
wait_log "Loading the list of maps..."
sleep 0.3
click_at 720 580                      # Start
wait_log "  Selected map: (2P) $name"
running_game_dumps
quit_game
echo "a map painted in the editor was saved, listed and played"
