#!/bin/bash
# The front end as a player meets it: the title menu after the intro, Hotseat,
# Start on a shipped map and the running game; then, started again, the
# load-game screen continuing a saved game of that map.
set -u
game="$1"
root="$2"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/front_end.sh"

shipped_content

start_game
wait_log "---Successfully finished first loop of main menu---"
click_at 480 190                      # Hotseat
wait_log "Loading the list of maps..."
sleep 0.3
click_at 720 580                      # Start
wait_log "  Selected map: "
running_game_dumps
map=$(grep -F "  Selected map: " ostdebug.txt | head -1 | sed 's/^  Selected map: //')
[ -f "maps/${map:5}.map" ] || fail "the game started on no shipped map: $map"
quit_game
grep -qxF "lastmap = $map" data/ostrel.ini || fail "the started map was not kept as the last map"

# A saved game of that map in slot 0: its tiles, two players with no units.
awk -v name="$map" '
    NR == 1 { l = $1 } NR == 2 { h = $1 } NR <= 3 { next }
    { for (i = 1; i <= NF; i++) v[n++] = $i }
    END {
        print "Evening"; print l; print h
        for (y = 0; y < h; y++) {
            line = ""
            for (x = 0; x < l; x++) { k = 2 * (y * l + x); line = line (x ? " " : "") v[k] " " v[k + 1] " 0 0 0" }
            print line
        }
        for (p = 0; p < 4; p++) {
            if (p >= 2) { print "playing 0"; print "everplaying 0"; continue }
            print "playing 1"; print "everplaying 1"; print "number " p; print "cash 5000"; print "controller 0"
            print "units 0"; print "team " p + 1; print "tookturn 0"; print "tintcolor 16711680"
            print "stat_raised 0"; print "stat_spent 0"; print "stat_produced 0"; print "stat_killed 0"; print "stat_lost 0"
        }
        print "pturn 1"; print 4000; print 1; print -999; print 0; print 3; print 10; printf "%s", name
    }' "maps/${map:5}.map" > saves/game0.sav

start_game
wait_log "---Successfully finished first loop of main menu---"
click_at 620 120                      # Load Game
sleep 0.3
click_at 300 92                       # slot 0, "Evening"
running_game_dumps
quit_game
grep -q "Couldn't load" ostdebug.txt && fail "the saved game was refused: $(grep "Couldn't load" ostdebug.txt)"
echo "hotseat started from the title menu and a saved game continued"
