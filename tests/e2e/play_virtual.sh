#!/bin/bash
# The play command on a machine without a display: it starts the game in a
# virtual display of its own, and Ctrl+C (SIGINT to the terminal's process
# group) ends the game in order, exit code 0, the display gone with it and
# the settings file as it was.
set -u
root="$1"
command -v Xvfb >/dev/null || { echo "Xvfb missing"; [ "${QV_REQUIRE_ALL:-0}" != 0 ] && exit 1; exit 77; }
out=$(mktemp)
trap '[ -n "${group:-}" ] && kill -KILL -- -$group 2>/dev/null; rm -f "$out"' EXIT
fail() { echo "FAIL: $*"; echo "--- output"; tail -40 "$out"; exit 1; }

settings_before=$(md5sum < "$root/data/ostrel.ini")
# A session of its own stands for the terminal: its process group gets the SIGINT.
setsid bash -c 'cd "$1" && exec env -u DISPLAY scripts/play' play "$root" >"$out" 2>&1 &
group=$!

# Waits while the output grows; fails after 60 s without a new line.
await_output() {
    local what=$1 size=-1 still=0
    until grep -qF -- "$what" "$out"; do
        kill -0 $group 2>/dev/null || fail "the play command ended before \"$what\""
        if [ "$(stat -c %s "$out")" -eq "$size" ]; then
            still=$((still + 1))
            [ $still -ge 600 ] && fail "nothing new for 60 s while waiting for \"$what\""
        else
            size=$(stat -c %s "$out"); still=0
        fi
        sleep 0.1
    done
}

await_output "going into the actual game"
display=$(grep -o 'virtual display :[0-9]*' "$out" | head -1 | cut -d' ' -f3)
[ -n "$display" ] || fail "the play command named no virtual display"
kill -INT -- -$group
for _ in $(seq 1 100); do kill -0 $group 2>/dev/null || break; sleep 0.1; done
kill -0 $group 2>/dev/null && fail "the game still runs 10 s after Ctrl+C"
wait $group
rc=$?
group=""
[ $rc -eq 0 ] || fail "exit code $rc after Ctrl+C"
grep -qxF "Done." "$out" || fail "the shutdown did not finish"
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] || break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X${display#:}" ] && fail "the virtual display outlived the game"
[ "$(md5sum < "$root/data/ostrel.ini")" = "$settings_before" ] || fail "the settings file changed"
echo "the play command ran the game in a virtual display, and Ctrl+C ended both in order"
