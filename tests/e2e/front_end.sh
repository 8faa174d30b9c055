# Steps of the tests that drive the front end's screens: waiting for a log
# line, a click at a window position, and proof that a game is running.
# Needs lib.sh sourced first.

# A copy of the shipped data, maps and AI presets, and an empty saves folder.
shipped_content() {
    cp -r "$root/data" "$root/maps" "$root/ai" .
    mkdir -p saves
}

wait_log() { wait_until "the log never showed: $1" log_shows "$1"; }
# click_at x y [seconds the button is held, default 0.4, as a hand would hold
# it; a shorter press is latched too]
click_at() {
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep "${3:-0.4}"
    xdotool mouseup 1
    sleep 0.2
}
# Left Ctrl+D writes the dumps only while a game runs. Both keys go down
# together each time: a key held while a screen ends reads as up until released.
running_game_dumps() {
    rm -f ownermap.txt
    press_until Control_L+d test -s ownermap.txt || fail "no running game wrote its dumps"
}
