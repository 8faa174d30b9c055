#!/bin/bash
# A key that ends one screen does not act again on the next: taps of Esc of
# 0.1 to 0.3 s on the editor's start screen lead back to the title menu, where
# Esc means Quit, and the program keeps running. A click whose press and
# release fall inside one tick opens the hotseat set-up.
set -u
game="$1"
root="$2"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/front_end.sh"

shipped_content
title_count() { grep -cF -- "---First loop through main menu---" ostdebug.txt 2>/dev/null; }
title_back() { [ "$(title_count)" -gt "$1" ]; }

start_game
wait_log "---Successfully finished first loop of main menu---"
for tap in 0.1 0.2 0.3 0.1 0.3; do
    before=$(title_count)
    click_at 370 297                  # Map Editor
    sleep 0.5
    xdotool keydown Escape
    sleep $tap
    xdotool keyup Escape
    wait_until "Esc ($tap s) on the editor's start screen did not lead to the title menu" title_back "$before"
    sleep 0.5                         # the title menu's ticks with the key long up
    kill -0 $pid 2>/dev/null || fail "Esc ($tap s) on the editor's start screen ended the program"
done

xdotool mousemove --window "$wid" 480 190
sleep 0.2
xdotool mousedown 1 mouseup 1         # Hotseat, press and release at once
wait_log "Loading the list of maps..."
quit_game
echo "Esc taps left the editor for the title menu five times and the program ran on; a click within one tick was seen"
