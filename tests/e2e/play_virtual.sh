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

# Whether the output has not grown for 60 s, asked every 0.1 s; a wait sets
# out_still=0 as it begins.
out_size=-1 out_still=0
output_stalled() {
    if [ "$(stat -c %s "$out")" -eq "$out_size" ]; then
        out_still=$((out_still + 1))
    else
        out_size=$(stat -c %s "$out")
        out_still=0
    fi
    [ $out_still -ge 600 ]
}
# Waits while the output grows.
await_output() {
    local what=$1
    out_still=0
    until grep -qF -- "$what" "$out"; do
        kill -0 $group 2>/dev/null || fail "the play command ended before \"$what\""
        output_stalled && fail "nothing new for 60 s while waiting for \"$what\""
        sleep 0.1
    done
}

await_output "going into the actual game"
display=$(grep -o 'virtual display :[0-9]*' "$out" | head -1 | cut -d' ' -f3)
[ -n "$display" ] || fail "the play command named no virtual display"
kill -INT -- -$group
# The shutdown logs as it goes; a busy machine may take long over it.
out_still=0
while kill -0 $group 2>/dev/null; do
    output_stalled && fail "the game still runs after Ctrl+C, and printed nothing for 60 s"
    sleep 0.1
done
wait $group
rc=$?
group=""
[ $rc -eq 0 ] || fail "exit code $rc after Ctrl+C"
grep -qxF "Done." "$out" || fail "the shutdown did not finish"
# The play command ended; the display's socket goes with its server, at once
# but for a busy machine.
for _ in $(seq 1 600); do [ -e "/tmp/.X11-unix/X${display#:}" ] || break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X${display#:}" ] && fail "the virtual display outlived the game by 60 s"
[ "$(md5sum < "$root/data/ostrel.ini")" = "$settings_before" ] || fail "the settings file changed"
echo "the play command ran the game in a virtual display, and Ctrl+C ended both in order"
