# Network namespaces of the test's own, so that the game's fixed ports never
# meet another test's or the machine's: one namespace per machine, each with
# its loopback up and one end of a veth pair, whose other end sits on a bridge
# in a switch namespace of its own (the machine's own namespace stays as it
# was, and no firewall of its sees the traffic). Addresses come from a
# private /24 of the test's own. Needs ip, and root or a user namespace.
#
#   netns_setup NAME...     one namespace per name; their addresses in NETNS_ADDR[NAME]
#   netns_exec NAME CMD...  runs CMD inside NAME's namespace
#   netns_cleanup           ends whatever runs inside, removes every namespace
#
# Sourcing this adds netns_cleanup to the script's EXIT trap (keeping the trap
# already set) and turns INT and TERM into an exit, so that a failing or
# killed test leaves nothing behind. Namespaces left by a test that was
# killed outright (their names carry its process id) go at the next setup.

declare -A NETNS_ADDR=()
netns_names=()
netns_tag="qv$$"
netns_switch="${netns_tag}-sw"
# 10.<pid's two low bytes>.0/24: another test's namespaces are apart anyway,
# but a log then tells the tests apart too.
netns_subnet="10.$((($$ >> 8) & 255)).$(($$ & 255))"

netns_exists() { ip netns list 2>/dev/null | awk '{print $1}' | grep -qxF -- "$1"; }

netns_cleanup() {
    local ns p i
    for ns in "${netns_names[@]}" "$netns_switch"; do
        netns_exists "$ns" || continue
        # Everything in the namespace was started by this test.
        for i in 1 2 3 4 5 6 7 8 9 10; do
            p=$(ip netns pids "$ns" 2>/dev/null)
            [ -z "$p" ] && break
            kill $p 2>/dev/null
            [ $i -gt 5 ] && kill -9 $p 2>/dev/null
            sleep 0.2
        done
        ip netns del "$ns" 2>/dev/null
    done
    netns_names=()
}

# Namespaces of tests whose process is gone.
netns_remove_stale() {
    local ns owner p
    for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^qv[0-9]+-'); do
        owner=${ns#qv}
        owner=${owner%%-*}
        kill -0 "$owner" 2>/dev/null && continue
        for p in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$p" 2>/dev/null; done
        ip netns del "$ns" 2>/dev/null
    done
}

# The test script and its arguments, to run it again in namespaces of its own.
netns_script=$0
netns_script_args=("$@")
netns_probe="$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/netns_probe.sh"

# Goes on where this user may make namespaces and enter them (root). Else the
# whole test runs again as root of a user namespace of its own (whose mount
# namespace holds its own /run/netns), and this process ends with its code.
# Where neither works the test is skipped (77), saying why, except under the
# test command (QV_REQUIRE_ALL=1), which must run it.
netns_require() {
    local how
    if how=$(sh "$netns_probe"); then
        [ "$how" = direct ] && return 0
        QV_NETNS_PRIVATE=1 sh "$netns_probe" private bash "$netns_script" "${netns_script_args[@]}"
        exit $?
    fi
    echo "network namespaces unavailable: $how"
    [ "${QV_REQUIRE_ALL:-0}" != 0 ] && exit 1
    exit 77
}

netns_setup() {
    local name ns k=${#netns_names[@]}
    netns_remove_stale
    if ! netns_exists "$netns_switch"; then
        ip netns add "$netns_switch" || return 1
        netns_names+=("$netns_switch")
        ip -n "$netns_switch" link add br0 type bridge || return 1
        ip -n "$netns_switch" link set br0 up || return 1
    fi
    for name in "$@"; do
        ns="${netns_tag}-$name"
        k=$((k + 1))
        ip netns add "$ns" || return 1
        netns_names+=("$ns")
        ip -n "$ns" link set lo up || return 1
        ip -n "$netns_switch" link add "p$k" type veth peer name eth0 netns "$ns" || return 1
        ip -n "$netns_switch" link set "p$k" master br0 up || return 1
        NETNS_ADDR[$name]="$netns_subnet.$k"
        ip -n "$ns" addr add "${NETNS_ADDR[$name]}/24" dev eth0 || return 1
        ip -n "$ns" link set eth0 up || return 1
    done
}

netns_exec() {
    local name=$1
    shift
    ip netns exec "${netns_tag}-$name" "$@"
}

# The EXIT trap already set runs after ours.
netns_old_trap=$(trap -p EXIT)
netns_old_trap=${netns_old_trap#"trap -- '"}
netns_old_trap=${netns_old_trap%"' EXIT"}
netns_old_trap=${netns_old_trap//"'\\''"/"'"}
trap 'netns_cleanup; '"$netns_old_trap" EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
