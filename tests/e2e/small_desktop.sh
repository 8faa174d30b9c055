#!/bin/bash
# A desktop below 800x600 ends a windowed start with the message and its reason.
set -u
game="$1"
command -v Xvfb >/dev/null || { echo "Xvfb missing"; exit 77; }
work=$(mktemp -d)
cd "$work"
for n in $(seq 140 199); do
    [ -e /tmp/.X$n-lock ] || { disp=$n; break; }
done
Xvfb :$disp -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -e /tmp/.X11-unix/X$disp ] && break; sleep 0.05; done
mkdir -p data
DISPLAY=:$disp timeout 30 "$game" 2>/dev/null
rc=$?
[ $rc -eq 1 ] || { echo "FAIL: exit code $rc"; cat ostdebug.txt; exit 1; }
grep -qxF "Error: Desktop resolution too low, exiting." ostdebug.txt || { echo "FAIL: reason not logged"; cat ostdebug.txt; exit 1; }
echo "refused the small desktop"
