#!/bin/bash
# A game hosted on the lobby server's own machine, joined from another one,
# through the real screens: the host reaches the lobby over loopback
# (netlobby = localhost, as beside a lobby of one's own), the player at the
# lobby machine's address. The lobby lists the host where the player reached
# the lobby, not as 127.0.0.1, finds the host's game port open, and the
# player joins.
#   lobby_beside_host.sh GAME SOURCE_DIR LOBBY_PROGRAM
set -u
game="$1"
root="$2"
lobby_program="$3"
here="$(cd "$(dirname "$0")" && pwd)"
machines=(host ann)
declare -A name=([host]=Hostess [ann]=Ann)
source "$here/netgame_lib.sh"

netns_setup "${machines[@]}" || fail "the namespaces could not be set up"
netns_exec host "$lobby_program" --motd "The lobby beside the host" >"$work/lobby.log" 2>&1 &
lobbypid=$!
wait_lobby "listening on port 41135" 10
# The lobby's machine is the host's: the player finds it at that address.
NETNS_ADDR[lobby]=${NETNS_ADDR[host]}
for m in "${machines[@]}"; do prepare "$m"; done
set_setting "$work/host" netlobby localhost
for m in "${machines[@]}"; do
    start_x "$m"
    start_game "$m"
done
enter_lobby
echo "the host reached the lobby over loopback, the player from its own machine"

click host 735 580
wait_lobby "game listed: \"${name[host]}\" from 127.0.0.1" 20
wait_lobby "port check: \"${name[host]}\" from 127.0.0.1" 20
grep -F "port check:" "$work/lobby.log" | grep -qF "game port 41136 reached" ||
    fail "the lobby did not reach the host's game port: $(grep -F 'port check:' "$work/lobby.log")"
echo "the game is listed, and its port answers the lobby"

join ann
grep -qF "Could not connect to server 127.0.0.1" "$work/ann/ostdebug.txt" &&
    fail "the player was sent to 127.0.0.1"
echo "the player on another machine joined the game hosted beside the lobby"
