#!/bin/bash
# A network game of three machines through the real screens: the lobby server
# and three game processes, each in a network namespace of its own (its own
# address, the fixed ports 41136/41137 its own) and on an X server of its own.
# One hosts, two join, the host adds a computer seat, everyone is ready, the
# host starts; in the game the host hands every seat to the computer with
# /AIify. Each machine logs a digest of its world at the start and after
# every turn; those of three rounds (13 digests) must be equal on every
# machine. Two infantry of each seat start face to face with another seat's
# in the middle, so that battles come in the first round, and every seat
# buys its first unit by the third.
#   netgame.sh GAME SOURCE_DIR LOBBY_PROGRAM [TURNS]
set -u
game="$1"
root="$2"
lobby_program="$3"
turns="${4:-13}"
here="$(cd "$(dirname "$0")" && pwd)"
machines=(host ann bob)
declare -A name=([host]=Hostess [ann]=Ann [bob]=Bob)
netgame_map=Skirmish
# Seat 1's pair above seat 3's on the left, seat 2's above seat 4's on the right.
write_extra_maps() {
    local x units=()
    for x in 7 8; do units+=("unit $x 11 0 0" "unit $x 12 0 2" "unit $((x + 4)) 11 0 1" "unit $((x + 4)) 12 0 3"); done
    write_map "$1" Skirmish "${units[@]}"
}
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
# What a long game brings, this one has too: battles seen on every machine,
# and units bought by a computer player of the host's and by a client's.
for m in "${machines[@]}"; do
    [ "$(log_count "$m" "Skipping battle animation")" -gt 0 ] || fail "$m saw no battle in $turns turns"
done
log_has host "Created new unit:" || fail "the host's computer players bought nothing in $turns turns"
log_has host " asked to create a " || fail "no client's computer player bought a unit in $turns turns"
echo "the worlds of all three machines agree after each of $turns turns, $(log_count host "Skipping battle animation") battles among them"
