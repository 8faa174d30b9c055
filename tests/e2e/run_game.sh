#!/bin/bash
# Starts the real program in a window, takes a screenshot with F12, leaves
# with Left Ctrl+B, and checks the exit code, the picture, the log and the
# settings written back. Needs an X display (the test command runs Xvfb).
set -u
game="$1"
[ -n "${DISPLAY:-}" ] || { echo "no display"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool missing"; exit 1; }

work=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
mkdir -p data
cat > data/ostrel.ini <<'INI'
[ostrelsettings]
mousespeed = 3
netlobby = lobby.example.invalid
lastmap = Twin Rivers

[keepme]
untouched = yes
INI

fail() { echo "FAIL: $*"; echo "--- log"; cat ostdebug.txt 2>/dev/null; exit 1; }

"$game" 2>stderr.txt &
pid=$!

wid=""
for _ in $(seq 1 100); do
    wid=$(xdotool search --name '^Quorvane$' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    kill -0 $pid 2>/dev/null || fail "the program ended before its window opened"
    sleep 0.1
done
[ -n "$wid" ] || fail "no window titled Quorvane"
xdotool mousemove --window "$wid" 20 20

# Keys go in only once the game loop runs; a press is repeated until it shows.
for _ in $(seq 1 100); do
    grep -qF "going into the actual game" ostdebug.txt 2>/dev/null && break
    sleep 0.05
done

press_until() {  # key, condition command
    local key=$1; shift
    for _ in $(seq 1 50); do
        xdotool keydown $key
        sleep 0.1
        if "$@"; then xdotool keyup $key; return 0; fi
        xdotool keyup $key
        sleep 0.05
    done
    return 1
}

press_until F12 test -s screenshot.png || fail "F12 wrote no screenshot"

xdotool keydown Control_L
press_until b bash -c "! kill -0 $pid 2>/dev/null"
xdotool keyup Control_L
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
kill -0 $pid 2>/dev/null && fail "Left Ctrl+B did not end the program"
wait $pid
rc=$?
[ $rc -eq 0 ] || fail "exit code $rc"

# An 800x600 PNG: the signature, then the IHDR width and height.
sig=$(od -An -tx1 -N8 screenshot.png | tr -d ' \n')
[ "$sig" = "89504e470d0a1a0a" ] || fail "screenshot is not a PNG"
size=$(od -An -tu1 -j16 -N8 screenshot.png | tr -s ' ' | sed 's/^ //')
[ "$size" = "0 0 3 32 0 0 2 88" ] || fail "screenshot is not 800x600 ($size)"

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
