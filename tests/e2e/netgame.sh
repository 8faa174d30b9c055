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
machines=(host ann bob)
declare -A name=([host]=Hostess [ann]=Ann [bob]=Bob)
source "$here/netgame_lib.sh"

netgame_up
enter_lobby
echo "three machines in the lobby"
host_game
join ann
join bob
echo "two clients joined"
add_computer_seat 3 bob
lower_funds bob
ready ann
ready bob
start_play
echo "the game started on every machine"
# The clients' seats first (their machines run them), then the host's own.
to_computer 1 2 0
echo "every seat on the computer"

# The turns play by themselves; every machine logs its digest after each.
started=$SECONDS
play_until "$turns" "${machines[@]}"
echo "$turns turns in $((SECONDS - started)) s"
check_turns 1 "$turns" "${machines[@]}"
[ "$(cut -d' ' -f2 "$work/table.txt" | sort -u | wc -l)" -gt 1 ] || fail "the world never changed in $turns turns"
echo "the worlds of all three machines agree after each of $turns turns"
