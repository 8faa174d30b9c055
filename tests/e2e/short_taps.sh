#!/bin/bash
# A tap shorter than a tick is seen: F12 writes a screenshot and Left Ctrl+B
# ends the game, twenty times in a row each (keydown and keyup without a pause).
set -u
game="$1"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/ends.sh"

mkdir -p data
printf '[ostrelsettings]\nmousespeed = 3\n' > data/ostrel.ini
start_game
for round in $(seq 1 20); do
    rm -f screenshot.png
    xdotool keydown F12 keyup F12
    # A busy machine may hold the loop up; a lost tap never writes.
    wait_until "a tap of F12 wrote no screenshot (round $round)" test -s screenshot.png
done
for round in $(seq 1 20); do
    [ -n "$pid" ] || start_game
    xdotool keydown Control_L keydown b keyup b keyup Control_L
    await_end "a tap of Left Ctrl+B did not end the game (round $round)"
    [ $rc -eq 0 ] || fail "exit code $rc (round $round)"
done
echo "taps of F12 and Left Ctrl+B are seen, twenty times each"
