#!/bin/bash
# Killing the X server under the game ends it, with one log line,
# and the settings are not lost.
set -u
game="$1"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/ends.sh"

mkdir -p data
printf '[ostrelsettings]\nmousespeed = 3\n' > data/ostrel.ini
start_game
kill -KILL $xpid
wait $xpid 2>/dev/null
xpid=""
await_end "the game still runs after its display went"
[ $rc -ne 0 ] || fail "a lost display ended the game with exit code 0"
[ "$(grep -c "Lost the connection to the display" ostdebug.txt)" -eq 1 ] || fail "not one log line for the lost display"
grep -qx "mousespeed = 3" data/ostrel.ini && grep -qx "scrolldivider = 4" data/ostrel.ini || fail "settings lost"
echo "a lost display ends the game at once (exit code $rc)"
