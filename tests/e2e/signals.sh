#!/bin/bash
# SIGINT and SIGTERM end the game in order: exit code 0, the
# settings written back; ten times in a row each.
set -u
game="$1"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/ends.sh"

mkdir -p data
for sig in INT TERM; do
    for round in $(seq 1 10); do
        printf '[ostrelsettings]\nmousespeed = 3\n' > data/ostrel.ini
        start_game
        kill -$sig $pid
        await_end "SIG$sig did not end the game (round $round)"
        [ $rc -eq 0 ] || fail "SIG$sig: exit code $rc (round $round)"
        grep -qxF "Saving settings..." ostdebug.txt || fail "SIG$sig: no orderly shutdown (round $round)"
        [ "$(tail -1 ostdebug.txt)" = "Done." ] || fail "SIG$sig: the shutdown did not finish (round $round)"
        grep -qx "mousespeed = 3" data/ostrel.ini && grep -qx "scrolldivider = 4" data/ostrel.ini ||
            fail "SIG$sig: settings not written back (round $round)"
    done
done
echo "SIGINT and SIGTERM end the game in order, ten times each"
