#!/bin/bash
# Network games through the real screens in which machines are killed
# (SIGKILL) mid-game: the lobby server and the game processes, each in a
# network namespace of its own and on an X server of its own, every seat on
# the computer; the worlds of the machines left must agree after each turn.
#   netreconnect.sh GAME SOURCE_DIR LOBBY_PROGRAM CASE
# CASE
#   client-then-host  four machines: a client is killed in its own turn, its
#                     player leaves and the three others play on alike; then
#                     the host is killed while a unit of its moves, the next
#                     player's machine becomes the host, takes the last one
#                     back, and both play four turns.
#   battle            three machines and a computer seat of the host's on seat
#                     2, on a map where armies meet at once: the host is killed
#                     during a battle; seat 3's machine becomes the host (the
#                     host's computer seat has no machine) and both play on.
set -u
game="$1"
root="$2"
lobby_program="$3"
case_name="$4"
here="$(cd "$(dirname "$0")" && pwd)"
case "$case_name" in
    client-then-host)
        machines=(host ann bob cid)
        declare -A name=([host]=Hostess [ann]=Ann [bob]=Bob [cid]=Cid)
        ;;
    battle)
        machines=(host ann bob)
        declare -A name=([host]=Hostess [ann]=Ann [bob]=Bob)
        netgame_map=Clash
        ;;
    *) echo "unknown case: $case_name"; exit 2 ;;
esac

# Lines of infantry face each other between the HQs: seat 1's above seat 3's
# on the left, seat 2's above seat 4's on the right.
write_extra_maps() {
    local x units=()
    for x in 4 5 6 7 8; do units+=("unit $x 11 0 0" "unit $x 12 0 2" "unit $((x + 7)) 11 0 1" "unit $((x + 7)) 12 0 3"); done
    write_map "$1" Clash "${units[@]}"
}
source "$here/netgame_lib.sh"

# kill_machine MACHINE: SIGKILL, as a machine that is switched off.
declare -A killed=()
kill_machine() {
    killed[$1]=1
    kill -KILL "${gamepid[$1]}" 2>/dev/null
    wait "${gamepid[$1]}" 2>/dev/null
    echo "$1 killed at its turn $(turns_logged "$1")"
}

# kill_in_own_turn MACHINE: killed while its own computer player waits on a
# move it asked of the host, in the middle of its own turn.
kill_in_own_turn() {
    local text="  AI is network client, sending NET_CLIENT_MOVEUNIT" seen turns progress=$SECONDS
    seen=$(log_count "$1" "$text")
    turns=$(turns_logged "$1")
    while [ "$(log_count "$1" "$text")" -le "$seen" ]; do
        alive "$1" || fail "$1 ended before its own turn"
        if [ "$(turns_logged "$1")" != "$turns" ]; then
            turns=$(turns_logged "$1")
            progress=$SECONDS
        fi
        [ $((SECONDS - progress)) -lt 60 ] || fail "$1: no move of its own and no new turn for 60 s"
        sleep 0.05
    done
    kill_machine "$1"
}

# after_received MACHINE ID: the number of the message MACHINE received next after ID.
after_received() {
    awk -v id="$2" 'prev == "Received data:" { if (found) { print; exit } if ($0 == id) found = 1 } { prev = $0 }' \
        "$work/$1/ostdebug.txt" 2>/dev/null
}
NET_NEWTURN=29

# Each line "Received data:" of a client is followed by the message's number.
received_count() {
    awk -v id="$2" 'prev == "Received data:" && $0 == id { n++ } { prev = $0 } END { print n + 0 }' \
        "$work/$1/ostdebug.txt" 2>/dev/null
}
NET_PLAYERGONE=28
told_gone() { [ "$(received_count "$1" $NET_PLAYERGONE)" -ge 1 ]; }
heard_after_gone() { [ -n "$(after_received "$1" $NET_PLAYERGONE)" ]; }

# kill_host_at WATCH TEXT CHECK: at each line TEXT of WATCH's log the host is
# stopped at once (SIGSTOP); when CHECK holds then, the host dies there
# (SIGKILL), otherwise it goes on (SIGCONT) to the next such line. Gives up
# once WATCH has logged nothing new for the stall window.
kill_host_at() {
    local watch=$1 text=$2 check=$3 progress=$SECONDS host=${machines[0]} line tailpid m tries=0
    exec 7< <(exec tail -n0 -F --pid=$$ "$work/$watch/ostdebug.txt" 2>/dev/null)
    tailpid=$!
    while [ $((SECONDS - progress)) -lt $net_stall_window ]; do
        for m in "${machines[@]}"; do
            [ -n "${killed[$m]:-}" ] || alive "$m" || { kill "$tailpid"; fail "$m ended before the host's moment"; }
        done
        IFS= read -r -t 1 line <&7 || continue
        progress=$SECONDS
        [ "$line" = "$text" ] || continue
        kill -STOP "${gamepid[$host]}"
        tries=$((tries + 1))
        if "$check"; then
            kill "$tailpid"
            exec 7<&-
            kill_machine "$host"
            echo "the host died at the moment, try $tries"
            return 0
        fi
        kill -CONT "${gamepid[$host]}"
    done
    kill "$tailpid"
    fail "the host was never stopped at its moment ($tries tries), and $watch logged nothing for $net_stall_window s: $text"
}

# The host's own computer player has just started a move, which takes ticks to
# play out, and has logged nothing since.
host_mid_move() { [ "$(tail -n 1 "$work/${machines[0]}/ostdebug.txt")" = "  ...moving" ]; }

# The host has sent a battle (a client has entered it) that it has not played out.
host_mid_battle() {
    [ "$(log_count "${machines[0]}" "Skipping battle animation")" -lt "$(log_count bob "Entering battle")" ]
}

# resume NEW_HOST SEAT CLIENT...: every machine left elects player SEAT
# (counted from 0); the new host waits until each client is back, then its
# button (Continue Game) is clicked, and it resumes the game.
resume() {
    local nh=$1 seat=$2 m got
    shift 2
    for m in "$nh" "$@"; do
        wait_log "$m" "The new host is player"
        got=$(grep -A1 -xF "The new host is player" "$work/$m/ostdebug.txt" | tail -n 1)
        [ "$got" = "$seat" ] || fail "$m elected player $got, not $seat"
    done
    wait_log "$nh" "Becoming the new host."
    net_wait "not every client came back to $nh" all_back "$nh" $#
    net_retry "$nh: its button at (240,450) never resumed the game" click "$nh" 330 470 -- \
        log_has "$nh" "Resuming the game as the new host."
}
# all_back NEW_HOST COUNT: that many clients are back with the new host.
all_back() {
    alive "$1" || fail "$1 ended while waiting for the others"
    at_least "$1" "$2" ": back"
}

# play_on_without_host NEW_HOST SEAT TURNS CLIENT...: after the host's death
# the machines left resume as above and play that many turns, all alike.
play_on_without_host() {
    local nh=$1 seat=$2 turns=$3 lost
    shift 3
    resume "$nh" "$seat" "$@"
    lost=$(turns_logged "$nh")
    play_until $((lost + turns)) "$nh" "$@"
    check_turns 1 $((lost + turns)) "$nh" "$@"
}

# Up to the game's start, every seat on the computer.
to_running_game() {
    local m
    netgame_up
    enter_lobby
    host_game
    # The host's computer seat before anyone joins takes seat 2.
    [ "$case_name" = battle ] && add_computer_seat 1
    for m in "${machines[@]:1}"; do join "$m"; done
    echo "${#machines[@]} machines in the game's set-up"
    lower_funds "${machines[-1]}"
    for m in "${machines[@]:1}"; do ready "$m"; done
    start_play
}

started=$SECONDS
to_running_game
if [ "$case_name" = client-then-host ]; then
    to_computer 1 2 3 0
    echo "every seat on the computer, in $((SECONDS - started)) s"
    play_until 3 "${machines[@]}"

    # Cid's machine goes in its own turn; its player leaves on every machine
    # left, before the next player's turn starts.
    kill_in_own_turn cid
    left=$(turns_logged host)
    wait_log host "Removing disconnected player's stuff..."
    wait_log host "Notifying other clients of the disconnect."
    for m in ann bob; do net_wait "$m was never told that player 4 is gone" told_gone "$m"; done
    for m in ann bob; do
        net_wait "$m heard nothing after player 4's departure" heard_after_gone "$m"
        [ "$(after_received "$m" $NET_PLAYERGONE)" = $NET_NEWTURN ] ||
            fail "$m: the next turn did not follow player 4's departure: it left out of its own turn"
    done
    play_until $((left + 4)) host ann bob
    check_turns 1 $((left + 4)) host ann bob
    echo "the three machines left agree for four turns after player 4 left in its own turn"

    # The host goes while its unit moves; Ann's machine (seat 2) takes over.
    kill_host_at host "  ...moving" host_mid_move
    play_on_without_host ann 1 4 bob
    echo "ann, the new host, and bob agree after each of four turns since the host died"
else
    to_computer 2 3 0
    echo "every seat on the computer, in $((SECONDS - started)) s"
    kill_host_at bob "Entering battle" host_mid_battle
    # Seat 2 is the old host's computer player and has no machine: seat 3 hosts.
    play_on_without_host ann 2 4 bob
    echo "ann, the new host, and bob agree after each of four turns since the host died in a battle"
fi
echo "done in $((SECONDS - started)) s"
