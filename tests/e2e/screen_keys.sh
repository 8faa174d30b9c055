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
title_count() { log_count "---First loop through main menu---"; }
title_back() { logged_more "---First loop through main menu---" "$1"; }
shot_or_ended() { test -s screenshot.png || ended; }

start_game
wait_log "---Successfully finished first loop of main menu---"
for tap in 0.1 0.2 0.3 0.1 0.3; do
    before=$(title_count)
    click_logs 370 297 "Entered the map editor's start screen"  # Map Editor
    xdotool keydown Escape
    sleep $tap
    xdotool keyup Escape
    wait_until "Esc ($tap s) on the editor's start screen did not lead to the title menu" title_back "$before"
    # Two screenshots after the key went up: the loop waits for a tick after
    # the first, so the title menu has run on with the key up.
    for _ in 1 2; do
        rm -f screenshot.png
        press_until F12 shot_or_ended || fail "F12 on the title menu wrote no screenshot"
    done
    ended && fail "Esc ($tap s) on the editor's start screen ended the program"
done

xdotool mousemove --window "$wid" 480 190
sleep 0.2
xdotool mousedown 1 mouseup 1         # Hotseat, press and release at once
wait_log "Loading the list of maps..."
quit_game
echo "Esc taps left the editor for the title menu five times and the program ran on; a click within one tick was seen"
