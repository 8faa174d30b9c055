#!/bin/bash
# A network game of three machines through the real screens: the lobby server
# and three game processes, each in a network namespace of its own (its own
# address, the fixed ports 41136/41137 its own) and on an X server of its own.
# One hosts, two join, the host adds a computer seat, everyone is ready, the
# host starts; in the game the host hands every seat to the computer with
# /AIify. After every turn each machine logs a digest of its world; those of
# all turns up to the 30th must be equal on every machine.
#   netgame.sh GAME SOURCE_DIR LOBBY_PROGRAM [TURNS]
set -u
game="$1"
root="$2"
lobby_program="$3"
turns="${4:-30}"
here="$(cd "$(dirname "$0")" && pwd)"

command -v Xvfb >/dev/null || { echo "Xvfb missing"; [ "${QV_REQUIRE_ALL:-0}" != 0 ] && exit 1; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/netns.sh"
netns_require

machines=(host ann bob)
declare -A name=([host]=Hostess [ann]=Ann [bob]=Bob)
declare -A display=() gamepid=() xpid=() wid=()
lobbypid=""

# Kill the games and X servers first; the namespaces' trap then finds them gone.
stop_all() {
    local m
    for m in "${machines[@]}"; do
        [ -n "${gamepid[$m]:-}" ] && kill "${gamepid[$m]}" 2>/dev/null
        [ -n "${xpid[$m]:-}" ] && kill "${xpid[$m]}" 2>/dev/null
    done
    [ -n "$lobbypid" ] && kill "$lobbypid" 2>/dev/null
}
trap 'stop_all; netns_cleanup; rm -rf "$work"' EXIT

fail() {
    local m f
    echo "FAIL: $*"
    echo "=== lobby server"
    cat "$work/lobby.log" 2>/dev/null
    # The program's standard error holds its log and whatever else it printed.
    for m in "${machines[@]}"; do
        echo "=== $m: standard error, last 120 lines"
        tail -n 120 "$work/$m/stderr.txt" 2>/dev/null || echo "(none)"
        f="$work/$m/stderr.txt"
        grep -q "Sanitizer\|runtime error\|stack smashing" "$f" 2>/dev/null &&
            { echo "=== $m: sanitizer reports"; grep -A 40 "Sanitizer\|runtime error\|stack smashing" "$f" | head -n 200; }
    done
    digest_table
    exit 1
}

# ---------------------------------------------------------------------------
# Machines

# set_setting FOLDER KEY VALUE: in the settings section of the folder's data/ostrel.ini.
set_setting() {
    local ini="$1/data/ostrel.ini"
    if sed -n '/^\[ostrelsettings\]/,/^\[/p' "$ini" | grep -q "^$2 *="; then
        sed -i "/^\[ostrelsettings\]/,/^\[/ s|^$2 *=.*|$2 = $3|" "$ini"
    else
        sed -i "/^\[ostrelsettings\]/a $2 = $3" "$ini"
    fi
}

# A small map for four, so that thirty turns pass in a few minutes: an HQ and a
# factory in each corner, a starting infantry beside them, derricks between.
write_test_map() {
    local f="$1/maps/Quad.map" x y v o
    {
        echo 20; echo 18; echo 4
        for y in $(seq 0 17); do
            for x in $(seq 0 19); do
                v=3 o=-1
                case "$x,$y" in
                    1,1) v=400 o=0 ;; 18,1) v=400 o=1 ;; 1,16) v=400 o=2 ;; 18,16) v=400 o=3 ;;
                    2,2) v=402 o=0 ;; 17,2) v=402 o=1 ;; 2,15) v=402 o=2 ;; 17,15) v=402 o=3 ;;
                    9,4 | 10,13 | 4,9 | 15,8) v=401 ;;
                    9,8 | 10,8 | 9,9 | 10,9) v=4 ;;
                esac
                printf '%s %s ' "$v" "$o"
            done
            echo
        done
        echo "3 1 0 0  16 1 0 1  3 16 0 2  16 16 0 3  -1"
    } >"$f"
    cp "$1/maps/Ford.ai" "$1/maps/Quad.ai"
}

# prepare MACHINE: its own folder with the shipped content, pointed at the lobby.
prepare() {
    local dir="$work/$1"
    mkdir -p "$dir/saves"
    cp -r "$root/data" "$root/maps" "$root/ai" "$dir/"
    write_test_map "$dir"
    set_setting "$dir" netlobby "${NETNS_ADDR[lobby]}"
    set_setting "$dir" netname "${name[$1]}"
    set_setting "$dir" lastmap "(4P) Quad"
    # Battles are decided the same without their animation, only sooner.
    set_setting "$dir" battleanimation 0
}

start_x() {
    local fd="$work/$1/.display"
    Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$fd" 2>/dev/null &
    xpid[$1]=$!
    for _ in $(seq 1 100); do [ -s "$fd" ] && break; sleep 0.05; done
    [ -s "$fd" ] || fail "Xvfb for $1 did not start"
    display[$1]=":$(head -1 "$fd")"
}

on() { local m=$1; shift; DISPLAY="${display[$m]}" "$@"; }

# start_game MACHINE: the program in its namespace, its folder the working folder.
start_game() {
    local m=$1 w=""
    (cd "$work/$m" && DISPLAY="${display[$m]}" exec ip netns exec "${netns_tag}-$m" "$game") 2>"$work/$m/stderr.txt" &
    gamepid[$m]=$!
    for _ in $(seq 1 200); do
        w=$(on "$m" xdotool search --name '^Quorvane$' 2>/dev/null | head -1)
        [ -n "$w" ] && break
        alive "$m" || fail "$m ended before its window opened"
        sleep 0.05
    done
    [ -n "$w" ] || fail "$m: no window titled Quorvane"
    wid[$m]=$w
    wait_log "$m" "---Successfully finished first loop of main menu---" 20
}

alive() { kill -0 "${gamepid[$1]}" 2>/dev/null; }

log_has() { grep -qF -- "$2" "$work/$1/ostdebug.txt" 2>/dev/null; }
log_count() { grep -cF -- "$2" "$work/$1/ostdebug.txt" 2>/dev/null || true; }

# wait_log MACHINE TEXT SECONDS
wait_log() {
    local i
    for i in $(seq 1 $(($3 * 10))); do
        log_has "$1" "$2" && return 0
        alive "$1" || fail "$1 ended while waiting for: $2"
        sleep 0.1
    done
    fail "$1: the log never showed within $3 s: $2"
}

# wait_lobby TEXT SECONDS: a line of the lobby server's log.
wait_lobby() {
    for _ in $(seq 1 $(($2 * 10))); do
        grep -qF -- "$1" "$work/lobby.log" && return 0
        kill -0 "$lobbypid" 2>/dev/null || fail "the lobby server ended"
        sleep 0.1
    done
    fail "the lobby server's log never showed within $2 s: $1"
}

# click MACHINE X Y [BUTTON]: a click (left by default, 3 for right) at a
# position of the machine's window, held a few ticks so the game sees it.
click() {
    on "$1" xdotool mousemove --window "${wid[$1]}" "$2" "$3"
    sleep 0.1
    on "$1" xdotool mousedown "${4:-1}"
    sleep 0.1
    on "$1" xdotool mouseup "${4:-1}"
    sleep 0.2
}

# key MACHINE KEY: held a few ticks, so the game's tick sees it.
key() {
    on "$1" xdotool keydown "$2"
    sleep 0.15
    on "$1" xdotool keyup "$2"
    sleep 0.15
}

# ---------------------------------------------------------------------------
# Digests

# digests MACHINE: "N HEX" per turn, in order.
digests() {
    sed -n 's/^World digest, turn \([0-9]*\): \([0-9a-f]*\)$/\1 \2/p' "$work/$1/ostdebug.txt" 2>/dev/null
}
turns_logged() { digests "$1" | wc -l; }

# digest_of MACHINE TURN
digest_of() { digests "$1" | awk -v t="$2" '$1 == t { print $2; exit }'; }

# One row per turn: the turn, then the digest of each machine ("-" for none).
digest_rows() {
    local t m row d
    for t in $(seq 1 "$turns"); do
        row="$t"
        for m in "${machines[@]}"; do
            d=$(digest_of "$m" "$t")
            row="$row ${d:--}"
        done
        echo "$row"
    done
}

digest_table() {
    [ -s "$work/host/ostdebug.txt" ] || return 0
    echo "=== digests per turn: ${machines[*]}"
    digest_rows
}

# ---------------------------------------------------------------------------
# The run

netns_setup lobby "${machines[@]}" || fail "the namespaces could not be set up"
netns_exec lobby "$lobby_program" --motd "End-to-end lobby" >"$work/lobby.log" 2>&1 &
lobbypid=$!
wait_lobby "listening on port 41135" 10

for m in "${machines[@]}"; do
    prepare "$m"
    start_x "$m"
    start_game "$m"
done

# Title menu -> Network Game: each reaches the lobby server under its own name.
for m in "${machines[@]}"; do
    click "$m" 480 393
    wait_lobby "is \"${name[$m]}\"" 20
done
echo "three machines in the lobby"

# The host: Host Game; its game is listed with the address the lobby saw.
click host 735 580
wait_lobby "game listed:" 20
grep -F "game listed:" "$work/lobby.log" | head -1 | grep -qF "${NETNS_ADDR[host]}" ||
    fail "the game is not listed with the host's address ${NETNS_ADDR[host]}"

# join MACHINE: clicks the first listed game until the host admits it.
join() {
    local admitted=$(($(log_count host "New client") + 1)) i
    for i in $(seq 1 15); do
        click "$1" 110 134
        for _ in $(seq 1 20); do
            [ "$(log_count host "New client")" -ge "$admitted" ] && { wait_log "$1" "  NET_MAPDATA" 20; return 0; }
            sleep 0.1
        done
    done
    fail "$1 never joined the listed game"
}
join ann
join bob
echo "two clients joined"

# A computer seat on the next free row; funds of 1000 per building (three
# right clicks from 4000), so that armies stay small.
tables_before=$(log_count bob "  NET_PLAYERDATA")
click host 307 450
for _ in $(seq 1 50); do
    [ "$(log_count bob "  NET_PLAYERDATA")" -gt "$tables_before" ] && break
    sleep 0.1
done
[ "$(log_count bob "  NET_PLAYERDATA")" -gt "$tables_before" ] || fail "adding the computer seat sent no table of players"
for _ in 1 2 3; do click host 433 441 3; done
for _ in $(seq 1 50); do [ "$(log_count bob "  NET_FUNDSPERBUILDING")" -ge 3 ] && break; sleep 0.1; done
[ "$(log_count bob "  NET_FUNDSPERBUILDING")" -ge 3 ] || fail "the clients did not hear of three changes of the funds"

# ready MACHINE: its Ready button, until the host has heard it.
ready() {
    local before=$(log_count host "  NET_CLIENTREADY") i
    for i in 1 2 3 4 5; do
        click "$1" 725 580
        for _ in $(seq 1 30); do
            [ "$(log_count host "  NET_CLIENTREADY")" -gt "$before" ] && return 0
            sleep 0.1
        done
    done
    fail "the host never heard $1 was ready"
}
ready ann
ready bob

click host 740 582
for m in ann bob; do wait_log "$m" "  NET_GO" 20; done
for m in "${machines[@]}"; do wait_log "$m" "World digest, turn 1:" 30; done
echo "the game started on every machine"

# In the game, the host's chat line: Enter opens it, Enter sends it. Every
# seat goes to the computer: the clients' (their machines run them), then the
# host's own.
controllers_told() { log_count "$1" "Received new controller message for player"; }
for n in 1 2 0; do
    told=$(controllers_told ann)
    for _ in 1 2 3; do
        key host Return
        on host xdotool type --delay 60 "/AIify $n"
        key host Return
        for _ in $(seq 1 30); do [ "$(controllers_told ann)" -gt "$told" ] && break; sleep 0.1; done
        [ "$(controllers_told ann)" -gt "$told" ] && break
    done
    [ "$(controllers_told ann)" -gt "$told" ] || fail "/AIify $n typed in the host's chat reached no client"
done
for m in ann bob; do
    [ "$(controllers_told $m)" -eq 3 ] || fail "$m was told $(controllers_told $m) new controllers, not 3"
done
echo "every seat on the computer"

# The turns play by themselves; every machine logs its digest after each.
started=$SECONDS
progress=$SECONDS
reached=0
until [ "$(turns_logged host)" -ge "$turns" ] && [ "$(turns_logged ann)" -ge "$turns" ] &&
      [ "$(turns_logged bob)" -ge "$turns" ]; do
    for m in "${machines[@]}"; do alive "$m" || fail "$m ended during the game"; done
    now=$(($(turns_logged host) + $(turns_logged ann) + $(turns_logged bob)))
    [ "$now" -gt "$reached" ] && { reached=$now; progress=$SECONDS; }
    # The latest turn every machine has logged must agree already.
    k=$(printf '%s\n' "$(turns_logged host)" "$(turns_logged ann)" "$(turns_logged bob)" | sort -n | head -1)
    if [ "$k" -gt 0 ]; then
        h=$(digest_of host "$k") a=$(digest_of ann "$k") b=$(digest_of bob "$k")
        [ "$h" = "$a" ] && [ "$h" = "$b" ] || fail "turn $k: the worlds differ: host $h, ann $a, bob $b"
    fi
    # A turn takes seconds; minutes without one is a stall, or the game was won.
    [ $((SECONDS - progress)) -lt 240 ] ||
        fail "no new turn for $((SECONDS - progress)) s; turns logged: host $(turns_logged host), ann $(turns_logged ann), bob $(turns_logged bob)"
    sleep 1
done
echo "$turns turns in $((SECONDS - started)) s"

digest_rows >"$work/table.txt"
while read -r t h a b; do
    [ "$h" != - ] && [ "$a" != - ] && [ "$b" != - ] || fail "turn $t: not every machine logged its digest"
    [ "$h" = "$a" ] && [ "$h" = "$b" ] || fail "turn $t: the worlds differ: host $h, ann $a, bob $b"
done <"$work/table.txt"
[ "$(cut -d' ' -f2 "$work/table.txt" | sort -u | wc -l)" -gt 1 ] || fail "the world never changed in $turns turns"
echo "the worlds of all three machines agree after each of $turns turns"
