#!/bin/bash
# A desktop below 800x600 ends a windowed start with the message and its reason.
set -u
game="$1"
screen=640x480
source "$(dirname "$0")/lib.sh"

mkdir -p data
# A hang is ended; a busy machine's slow start is not.
timeout 300 "$game" 2>/dev/null
rc=$?
[ $rc -eq 1 ] || fail "exit code $rc"
grep -qxF "Error: Desktop resolution too low, exiting." ostdebug.txt || fail "reason not logged"
echo "refused the small desktop"
