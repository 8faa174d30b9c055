# Shared steps of the network games through the real screens: the lobby
# server and game processes, each in a network namespace of its own (its own
# address, the fixed ports 41136/41137 its own) and on an X server of its own,
# driven by xdotool. Sourced by netgame.sh and netreconnect.sh.
#
# Needs, before sourcing: $game (the program), $root (the source folder),
# $lobby_program, $here (this folder), machines=(...) (the first one hosts)
# and name=([machine]=name ...). Optional: $netgame_map (default "Quad") and a
# function write_extra_maps FOLDER, run for each machine's content copy.
# Sets: $work, display[], gamepid[], xpid[], wid[], $lobbypid.

command -v Xvfb >/dev/null || { echo "Xvfb missing"; [ "${QV_REQUIRE_ALL:-0}" != 0 ] && exit 1; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/netns.sh"
netns_require

declare -A display=() gamepid=() xpid=() wid=()
lobbypid=""
netgame_map="${netgame_map:-Quad}"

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

# write_map FOLDER NAME [TILE...]: a 20x18 map for four on the folder's maps:
# an HQ and a factory in each corner, derricks between, a starting infantry
# beside each HQ. Each TILE "x,y=value owner" sets one more tile; each further
# starting unit comes as "unit x y type owner".
write_map() {
    local dir=$1 mapname=$2 x y v o units="3 1 0 0  16 1 0 1  3 16 0 2  16 16 0 3" t
    shift 2
    declare -A extra=()
    for t in "$@"; do
        case "$t" in
            unit\ *) units="$units  ${t#unit }" ;;
            *) extra[${t%%=*}]=${t#*=} ;;
        esac
    done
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
                [ -n "${extra[$x,$y]:-}" ] && read -r v o <<<"${extra[$x,$y]}"
                printf '%s %s ' "$v" "$o"
            done
            echo
        done
        echo "$units  -1"
    } >"$dir/maps/$mapname.map"
    cp "$dir/maps/Ford.ai" "$dir/maps/$mapname.ai"
}

# A small map for four, so that turns pass in seconds.
write_test_map() { write_map "$1" Quad; }

# prepare MACHINE: its own folder with the shipped content, pointed at the lobby.
prepare() {
    local dir="$work/$1"
    mkdir -p "$dir/saves"
    cp -r "$root/data" "$root/maps" "$root/ai" "$dir/"
    write_test_map "$dir"
    declare -F write_extra_maps >/dev/null && write_extra_maps "$dir"
    set_setting "$dir" netlobby "${NETNS_ADDR[lobby]}"
    set_setting "$dir" netname "${name[$1]}"
    set_setting "$dir" lastmap "(4P) $netgame_map"
    # Battles are decided the same without their animation, only sooner.
    set_setting "$dir" battleanimation 0
}

start_x() {
    local fd="$work/$1/.display"
    Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$fd" 2>/dev/null &
    xpid[$1]=$!
    for _ in $(seq 1 1200); do [ -s "$fd" ] && break; sleep 0.05; done
    [ -s "$fd" ] || fail "Xvfb for $1 did not start"
    display[$1]=":$(head -1 "$fd")"
}

on() { local m=$1; shift; DISPLAY="${display[$m]}" "$@"; }

# start_game MACHINE: the program in its namespace, its folder the working
# folder. ip netns exec runs it in its own place, so its process id is the game's.
start_game() {
    local m=$1 w=""
    (cd "$work/$m" && DISPLAY="${display[$m]}" exec ip netns exec "${netns_tag}-$m" "$game") 2>"$work/$m/stderr.txt" &
    gamepid[$m]=$!
    net_wait "$m: no window titled Quorvane" window_of "$m"
    wait_log "$m" "---Successfully finished first loop of main menu---"
}

alive() { kill -0 "${gamepid[$1]}" 2>/dev/null; }
window_of() {
    wid[$1]=$(on "$1" xdotool search --name '^Quorvane$' 2>/dev/null | head -1)
    [ -n "${wid[$1]}" ] && return 0
    alive "$1" || fail "$1 ended before its window opened"
    return 1
}

log_has() { grep -qF -- "$2" "$work/$1/ostdebug.txt" 2>/dev/null; }
log_count() { grep -cF -- "$2" "$work/$1/ostdebug.txt" 2>/dev/null || true; }

# Waits are bounded on no progress, not on their length, as a busy machine
# may hold the games up a long while: they give up once neither a machine
# (its log, its standard error) nor the lobby server has logged anything new
# for $net_stall_window seconds.
net_stall_window=120
net_since=""
net_mark=""
# net_stalled [SECONDS]: whether that has happened since the wait began
# ($net_since empty: now), after SECONDS (default the stall window).
net_stalled() {
    local mark
    mark=$(stat -c %s -- "$work"/*/ostdebug.txt "$work"/*/stderr.txt "$work/lobby.log" 2>/dev/null)
    if [ -z "$net_since" ] || [ "$mark" != "$net_mark" ]; then
        net_since=$SECONDS
        net_mark=$mark
    fi
    [ $((SECONDS - net_since)) -ge "${1:-$net_stall_window}" ]
}
net_stall_text() { echo "(nothing new in any log for $net_stall_window s)"; }

# net_wait FAILURE CMD...: polls until CMD holds; on a stall fails with FAILURE.
net_wait() {
    local what=$1
    shift
    net_since=""
    until "$@"; do
        net_stalled && fail "$what $(net_stall_text)"
        sleep 0.1
    done
}

# came_of_it CMD...: after an action, polls until CMD holds; false when
# nothing at all was logged for 10 s meanwhile, or 30 s passed: the action
# was lost, and the caller does it again.
came_of_it() {
    local began=$SECONDS
    net_since=""
    until "$@"; do
        net_stalled 10 && break
        [ $((SECONDS - began)) -lt 30 ] || break
        sleep 0.1
    done
    "$@"
}

# net_retry FAILURE ACTION... -- CMD...: ACTION (a click, say) until CMD
# holds after it. Fails with FAILURE once six tries in a row came to nothing.
net_retry() {
    local what=$1 action=() try
    shift
    while [ "$1" != -- ]; do action+=("$1"); shift; done
    shift
    for try in 1 2 3 4 5 6; do
        "${action[@]}"
        came_of_it "$@" && return 0
    done
    fail "$what (six tries, none of which came to anything)"
}

# wait_log MACHINE TEXT
log_shows_alive() {
    log_has "$1" "$2" && return 0
    alive "$1" || fail "$1 ended while waiting for: $2"
    return 1
}
wait_log() { net_wait "$1: the log never showed: $2" log_shows_alive "$1" "$2"; }

# wait_lobby TEXT: a line of the lobby server's log.
lobby_shows() {
    grep -qF -- "$1" "$work/lobby.log" && return 0
    kill -0 "$lobbypid" 2>/dev/null || fail "the lobby server ended"
    return 1
}
wait_lobby() { net_wait "the lobby server's log never showed: $1" lobby_shows "$1"; }

# click MACHINE X Y [BUTTON]: a click (left by default, 3 for right) at a
# position of the machine's window, held 0.4 s as a hand would hold it (a
# shorter press is latched too).
click() {
    on "$1" xdotool mousemove --window "${wid[$1]}" "$2" "$3"
    sleep 0.1
    on "$1" xdotool mousedown "${4:-1}"
    sleep 0.4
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

# digest_rows FROM TO MACHINE...: one row per turn: the turn, then the digest
# of each machine ("-" for none).
digest_rows() {
    local from=$1 to=$2 t m row d
    shift 2
    for t in $(seq "$from" "$to"); do
        row="$t"
        for m in "$@"; do
            d=$(digest_of "$m" "$t")
            row="$row ${d:--}"
        done
        echo "$row"
    done
}

digest_table() {
    local m most=0
    [ -s "$work/${machines[0]}/ostdebug.txt" ] || return 0
    for m in "${machines[@]}"; do [ "$(turns_logged "$m")" -gt "$most" ] && most=$(turns_logged "$m"); done
    echo "=== digests per turn: ${machines[*]}"
    digest_rows 1 "$most" "${machines[@]}"
}

# check_turns FROM TO MACHINE...: each machine logged each turn, and alike.
check_turns() {
    local from=$1 to=$2 t first d
    shift 2
    digest_rows "$from" "$to" "$@" >"$work/table.txt"
    while read -r t first d; do
        for d in $first $d; do
            [ "$d" != - ] || fail "turn $t: not every machine of $* logged its digest"
            [ "$d" = "$first" ] || fail "turn $t: the worlds of $* differ: $first $d"
        done
    done <"$work/table.txt"
}

# play_until TURNS MACHINE...: waits until each machine has logged that many
# turns; the latest turn all have logged must agree all the while.
play_until() {
    local turns=$1 m k now reached=0 progress=$SECONDS d first
    shift
    while :; do
        k=$turns now=0
        for m in "$@"; do
            alive "$m" || fail "$m ended during the game"
            d=$(turns_logged "$m")
            now=$((now + d))
            [ "$d" -lt "$k" ] && k=$d
        done
        if [ "$k" -gt 0 ]; then
            first=$(digest_of "$1" "$k")
            for m in "$@"; do
                d=$(digest_of "$m" "$k")
                [ "$d" = "$first" ] || fail "turn $k: the worlds differ: $1 $first, $m $d"
            done
        fi
        [ "$k" -ge "$turns" ] && return 0
        [ "$now" -gt "$reached" ] && { reached=$now; progress=$SECONDS; }
        # A turn takes seconds; minutes without one is a stall, or the game was won.
        [ $((SECONDS - progress)) -lt 240 ] || {
            local counts=""
            for m in "$@"; do counts="$counts $m $(turns_logged "$m")"; done
            fail "no new turn for $((SECONDS - progress)) s; turns logged:$counts"
        }
        sleep 1
    done
}

# ---------------------------------------------------------------------------
# Steps through the screens to a running game

# netgame_up: the namespaces, the lobby server, each machine at its title menu.
netgame_up() {
    local m
    netns_setup lobby "${machines[@]}" || fail "the namespaces could not be set up"
    netns_exec lobby "$lobby_program" --motd "End-to-end lobby" >"$work/lobby.log" 2>&1 &
    lobbypid=$!
    wait_lobby "listening on port 41135"
    for m in "${machines[@]}"; do
        prepare "$m"
        start_x "$m"
        start_game "$m"
    done
}

# enter_lobby: title menu -> Network Game; each reaches the lobby server under its own name.
enter_lobby() {
    local m
    for m in "${machines[@]}"; do
        click "$m" 480 393
        wait_lobby "is \"${name[$m]}\""
    done
}

# host_game: the first machine's Host Game; its game is listed with the address the lobby saw.
host_game() {
    local host=${machines[0]}
    click "$host" 735 580
    wait_lobby "game listed:"
    grep -F "game listed:" "$work/lobby.log" | head -1 | grep -qF "${NETNS_ADDR[$host]}" ||
        fail "the game is not listed with the host's address ${NETNS_ADDR[$host]}"
}

# join MACHINE: clicks the first listed game until the host admits it and
# the machine has the table of players that seats it, so that a later count
# of tables starts after this one.
# at_least MACHINE COUNT TEXT: the machine's log holds TEXT at least COUNT times.
at_least() { [ "$(log_count "$1" "$3")" -ge "$2" ]; }

join() {
    local host=${machines[0]}
    net_retry "$1 never joined the listed game" click "$1" 110 134 -- \
        at_least "$host" $(($(log_count "$host" "New client") + 1)) "New client"
    wait_log "$1" "  NET_MAPDATA"
    wait_log "$1" "  NET_PLAYERDATA"
}

# add_computer_seat SEAT [CLIENT]: "Toggle AI" of the next free seat (1..3);
# with a client machine given, waits until it has the new table of players.
add_computer_seat() {
    local host=${machines[0]} before
    [ -z "${2:-}" ] && { click "$host" 307 $((218 + 116 * ($1 - 1))); return 0; }
    before=$(log_count "$2" "  NET_PLAYERDATA")
    # A loaded machine may run no tick while the button is down; a click
    # nothing came of is given again.
    net_retry "adding the computer seat sent no table of players" click "$host" 307 $((218 + 116 * ($1 - 1))) -- \
        at_least "$2" $((before + 1)) "  NET_PLAYERDATA"
}

# lower_funds CLIENT: funds of 1000 per building (three right clicks from
# 4000), so that armies stay small; the client hears of each change before
# the next click, and a click it never hears of is given again.
lower_funds() {
    local k
    for k in 1 2 3; do
        net_retry "the clients did not hear of change $k of the funds" click "${machines[0]}" 433 441 3 -- \
            at_least "$1" $k "  NET_FUNDSPERBUILDING"
    done
}

controllers_told() { log_count "$1" "Received new controller message for player"; }
# until_so FAILURE CHECK -- ACTION...: ACTION until CHECK holds, as
# net_retry, but CHECK is looked at first. CHECK reads the state the action
# changes, so an action that was only slow and is done twice is put right by
# the next round. Fails with FAILURE after twelve rounds.
until_so() {
    local what=$1 check=$2 round
    shift 3
    for round in $(seq 1 12); do
        $check && return 0
        "$@"
        came_of_it $check && return 0
    done
    fail "$what (twelve rounds)"
}

# The in-game chat line, as the host's log tells of it: "Chat line opened"
# when Enter opens it, "Chat line ended: TEXT" when Enter sends it.
chat_state() { grep -E '^Chat line (opened$|ended: )' "$work/$1/ostdebug.txt" 2>/dev/null | tail -n 1; }
chat_open() { [ "$(chat_state "$1")" = "Chat line opened" ]; }
host_chat_open() { chat_open "${machines[0]}"; }
tap() { on "$1" xdotool key "$2"; }

# say HOST TEXT: the chat line is open before a key is typed, and the line
# the game ended is TEXT, or it is typed again.
said="" said_after=0
said_in_full() {
    at_least "${machines[0]}" $((said_after + 1)) "Chat line ended: " &&
        [ "$(chat_state "${machines[0]}")" = "Chat line ended: $said" ]
}
# The Enter after the text ended the line, or opened it: then the line had
# closed unseen (a new game) and the text went nowhere.
line_left() {
    at_least "$1" $(($2 + 1)) "Chat line ended: " || at_least "$1" $(($3 + 1)) "Chat line opened"
}
say_once() {
    local m=$1 ended opened
    until_so "$m: Enter never opened the chat line" host_chat_open -- tap "$m" Return
    ended=$(log_count "$m" "Chat line ended: ")
    opened=$(log_count "$m" "Chat line opened")
    on "$m" xdotool type --delay 60 "$said"
    tap "$m" Return
    net_wait "$m: Enter after the text did nothing" line_left "$m" "$ended" "$opened"
}
say() {
    said=$2
    said_after=$(log_count "$1" "Chat line ended: ")
    until_so "$1: \"$2\" never reached the chat line whole" said_in_full -- say_once "$1"
}

# to_computer SEAT...: in the game, the host's chat line gives each seat to
# the computer with /AIify, each line typed as above; a client seat goes to
# the computer of its own machine. A client hears of each seat before the
# next is typed.
to_computer() {
    local host=${machines[0]} watch=${machines[1]} n told m
    for n in "$@"; do
        told=$(controllers_told "$watch")
        say "$host" "/AIify $n"
        net_wait "/AIify $n in the host's chat reached no client" \
            at_least "$watch" $((told + 1)) "Received new controller message for player"
    done
    # The others may hear of the last seat a moment after the first client.
    for m in "${machines[@]:1}"; do
        net_wait "$m never heard of all $# new controllers" \
            at_least "$m" $# "Received new controller message for player"
        [ "$(controllers_told "$m")" -eq $# ] || fail "$m was told $(controllers_told "$m") new controllers, not $#"
    done
}

# ready MACHINE: its Ready button until the host's last word on its player
# is "ready": Ready toggles, and a slow click given again undoes the first.
ready_said() { grep -E "^${name[$1]} is (not )?ready$" "$work/${machines[0]}/ostdebug.txt" 2>/dev/null | tail -n 1; }
is_ready() { [ "$(ready_said "$1")" = "${name[$1]} is ready" ]; }
ready() { until_so "the host never heard $1 was ready" "is_ready $1" -- click "$1" 725 580; }

# start_play: the host's Start! until the host has begun the game (a click
# more would land on its game screen); every machine reaches its first turn.
host_began() { log_has "${machines[0]}" "World digest, turn 1:"; }
start_play() {
    local m
    until_so "the host's Start! began no game" host_began -- click "${machines[0]}" 740 582
    for m in "${machines[@]}"; do wait_log "$m" "World digest, turn 1:"; done
}
