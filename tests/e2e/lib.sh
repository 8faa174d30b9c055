# Shared steps of the tests that drive the real program under X.
# Needs: $game (the program); optional $screen (default 1280x1024). Sets: $work
# (a fresh folder, the working folder), $pid, $wid, and DISPLAY: each test has
# an X server of its own, so no other window can take its keys.

# Without Xvfb the test is skipped, except under the test command (QV_REQUIRE_ALL=1).
command -v Xvfb >/dev/null || { echo "Xvfb missing"; [ "${QV_REQUIRE_ALL:-0}" != 0 ] && exit 1; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool missing"; exit 1; }

work=$(mktemp -d)
pid=""
xpid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

# -noreset: by default the server resets when its last client leaves, and a
# connection arriving meanwhile (the program's, while xdotool polls) is dropped.
Xvfb -displayfd 5 -screen 0 "${screen:-1280x1024}x24" -nolisten tcp -noreset 5>"$work/.display" 2>/dev/null &
xpid=$!
# However long a busy machine takes, as long as the server runs.
until [ -s "$work/.display" ]; do
    kill -0 $xpid 2>/dev/null || { echo "FAIL: Xvfb did not start"; exit 1; }
    sleep 0.05
done
export DISPLAY=":$(head -1 "$work/.display")"
rm -f "$work/.display"

# Prints every log the program wrote, while the trap has not yet removed them.
fail() {
    echo "FAIL: $*"
    local f
    for f in ostdebug.txt openlayer.log stderr.txt; do
        echo "--- $f"
        cat "$f" 2>/dev/null || echo "(none)"
    done
    exit 1
}

# Waits are bounded on no progress, not on their length, as a busy machine
# may hold the program up a long while: they give up once the program has
# logged nothing new (its log, its standard error) for $stall_window seconds.
stall_window=60
waited_since=""
waited_mark=""
# Whether that has happened since the wait began ($waited_since empty: now).
stalled() {
    local mark
    mark=$(stat -c %s -- ostdebug.txt stderr.txt 2>/dev/null)
    if [ -z "$waited_since" ] || [ "$mark" != "$waited_mark" ]; then
        waited_since=$SECONDS
        waited_mark=$mark
    fi
    [ $((SECONDS - waited_since)) -ge $stall_window ]
}

# wait_or_stall CMD...: polls until CMD holds; false on a stall.
wait_or_stall() {
    waited_since=""
    until "$@"; do
        stalled && return 1
        sleep 0.05
    done
}
# wait_until FAILURE CMD...: the same, failing with FAILURE on a stall.
wait_until() {
    local what=$1
    shift
    wait_or_stall "$@" || fail "$what (nothing new in the program's log for $stall_window s)"
}

ended() { ! kill -0 $pid 2>/dev/null; }
window_found() {
    wid=$(xdotool search --name '^Quorvane$' 2>/dev/null | head -1)
    [ -n "$wid" ] && return 0
    ended && fail "the program ended before its window opened"
    return 1
}
log_shows() { grep -qF -- "$1" ostdebug.txt 2>/dev/null; }
log_count() { grep -cF -- "$1" ostdebug.txt 2>/dev/null || true; }
# logged_more TEXT COUNT: the log holds TEXT more than COUNT times.
logged_more() { [ "$(log_count "$1")" -gt "$2" ]; }
# The hotseat set-up has listed the maps (its last one, when it began again).
list_loaded() { [ "$(grep -A1 -xF "Loading the list of maps..." ostdebug.txt | tail -n 1)" = "  ...done" ]; }
# click_logs X Y TEXT: a click (front_end.sh's click_at), then the log shows
# TEXT once more: the screen it leads to has begun.
click_logs() {
    local before
    before=$(log_count "$3")
    click_at "$1" "$2"
    wait_until "the click at $1,$2 did not lead to: $3" logged_more "$3" "$before"
}

# Starts the game and waits until its loop runs.
start_game() {
    "$game" 2>stderr.txt &
    pid=$!
    wid=""
    wait_until "no window titled Quorvane" window_found
    xdotool mousemove --window "$wid" 20 20
    wait_until "the game loop never started" log_shows "going into the actual game"
}

# Holds a key (or keys, as Control_L+d) a moment, again and again, until the
# condition holds; false on a stall.
press_until() {
    local key=$1
    shift
    waited_since=""
    while :; do
        xdotool keydown $key
        sleep 0.1
        if "$@"; then xdotool keyup $key; return 0; fi
        xdotool keyup $key
        stalled && return 1
        sleep 0.05
    done
}

screenshot() {
    rm -f screenshot.png
    press_until F12 test -s screenshot.png || fail "F12 wrote no screenshot"
}

# A picture with content: many colours and some of them bright, not a black
# or flat frame. $PNG_STATS is the build's reader.
has_content() {
    local w h colours brightest
    read -r w h colours brightest < <("$PNG_STATS" "$1" 2>/dev/null) || return 1
    [ "${colours:-0}" -ge 16 ] && [ "${brightest:-0}" -ge 64 ]
}

# Screenshots again and again until one shows content (the picture fades in).
screenshot_with_content() {
    [ -x "${PNG_STATS:-}" ] || fail "PNG_STATS does not name the picture reader"
    rm -f screenshot.png
    press_until F12 has_content screenshot.png ||
        fail "no screenshot with content: $("$PNG_STATS" screenshot.png 2>&1) (width height colours brightest)"
}

# Left Ctrl+B, both keys down together each time (see running_game_dumps),
# then the exit code must be 0.
quit_game() {
    press_until Control_L+b ended
    wait_until "Left Ctrl+B did not end the program" ended
    wait $pid
    local rc=$?
    pid=""
    [ $rc -eq 0 ] || fail "exit code $rc"
}

# An 800x600 PNG: the signature, then the IHDR width and height.
check_png_800x600() {
    local sig size
    sig=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
    [ "$sig" = "89504e470d0a1a0a" ] || fail "$1 is not a PNG"
    size=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ' | sed 's/^ //')
    [ "$size" = "0 0 3 32 0 0 2 88" ] || fail "$1 is not 800x600 ($size)"
}
