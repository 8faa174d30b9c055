#!/bin/bash
# Starts the real program on a copy of the shipped content: every unit type
# is loaded, every picture set is found, and it shuts down in order.
set -u
game="$1"
root="$2"
source "$(dirname "$0")/lib.sh"

cp -r "$root/data" "$root/maps" "$root/ai" .
mkdir -p saves
types=$(grep -cE '^unit[0-9]+ *=' data/ostrel.ini)

start_game
screenshot_with_content
quit_game
check_png_800x600 screenshot.png

[ "$(grep -c '^loaded ' ostdebug.txt)" -eq "$types" ] || fail "not every unit type was loaded ($types expected)"
grep -q "DRAWING ERROR" ostdebug.txt && fail "a picture was missing"
grep -q "Couldn't load" openlayer.log && fail "the kit could not load something: $(grep "Couldn't load" openlayer.log | head -3)"
# No setting changed, so the settings file is byte for byte as shipped.
cmp -s "$root/data/ostrel.ini" data/ostrel.ini ||
    fail "shutdown changed the shipped settings: $(diff "$root/data/ostrel.ini" data/ostrel.ini)"
echo "the shipped content loads: $types unit types"
