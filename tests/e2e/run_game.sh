#!/bin/bash
# Starts the real program in a window, takes a screenshot with F12, leaves
# with Left Ctrl+B, and checks the exit code, the picture, the log and the
# settings written back. Needs an X display (the test command runs Xvfb).
set -u
game="$1"
source "$(dirname "$0")/lib.sh"

mkdir -p data
cat > data/ostrel.ini <<'INI'
[ostrelsettings]
mousespeed = 3
netlobby = lobby.example.invalid
lastmap = Twin Rivers

[keepme]
untouched = yes
INI

start_game
screenshot
quit_game
check_png_800x600 screenshot.png

for line in "Starting Quorvane..." "  Setup::SetupScreen()..." \
            "Finished doing the initial setup and loading, going into the actual game..." \
            "Game over, exiting..." "Saving settings..." "Finished unloading everything, exiting..."; do
    grep -qxF -- "$line" ostdebug.txt || fail "log lacks: $line"
done
[ "$(tail -1 ostdebug.txt)" = "Done." ] || fail "log does not end with Done."
# Every log line is echoed to stderr, in order (libraries may add lines of their own there).
cmp -s ostdebug.txt <(grep -xFf ostdebug.txt stderr.txt) || fail "the log is not echoed to stderr"

grep -qx "mousespeed = 3" data/ostrel.ini || fail "mousespeed not written back"
grep -qx "scrolldivider = 4" data/ostrel.ini || fail "scrolldivider not written back"
grep -qx "netlobby = lobby.example.invalid" data/ostrel.ini || fail "netlobby changed"
grep -qx "lastmap = Twin Rivers" data/ostrel.ini || fail "lastmap not kept"
grep -qx "untouched = yes" data/ostrel.ini || fail "other sections lost"
echo "game ran, took its screenshot and shut down in order"
