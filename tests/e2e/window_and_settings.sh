#!/bin/bash
# One window carries the title "Quorvane", and a start and Left Ctrl+B with no
# setting changed leave the shipped settings file byte for byte as it was.
set -u
game="$1"
root="$2"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/ends.sh"

mkdir -p data
cp "$root/data/ostrel.ini" data/ostrel.ini
start_game
visible=$(xdotool search --onlyvisible --name '^Quorvane$' | wc -l)
[ "$visible" -eq 1 ] || fail "$visible visible windows titled Quorvane"
all=$(xdotool search --name '^Quorvane$' | wc -l)
[ "$all" -eq 1 ] || fail "$all windows titled Quorvane"
xdotool keydown Control_L keydown b keyup b keyup Control_L
await_end "Left Ctrl+B did not end the program"
[ $rc -eq 0 ] || fail "exit code $rc"
cmp -s "$root/data/ostrel.ini" data/ostrel.ini || fail "the settings file changed: $(diff "$root/data/ostrel.ini" data/ostrel.ini)"
echo "one window titled Quorvane; the settings file is unchanged"
