#!/bin/bash
# The namespaces of the network tests: two machines listen on the same fixed
# port at once, reach each other by address and themselves on loopback; a
# test that fails, or is killed outright, leaves no namespace behind.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/netns.sh"
netns_require

fail() { echo "FAIL: $*"; exit 1; }
# listen NAME: one line "hello from NAME" to whoever connects to port 41136.
listen() {
    netns_exec "$1" perl -MIO::Socket::INET -e '
        my $s = IO::Socket::INET->new(LocalPort => 41136, Listen => 1, ReuseAddr => 1) or die "listen: $!";
        while (my $c = $s->accept) { print $c "hello from $ARGV[0]\n"; close $c }' "$1" &
}
# ask NAME ADDRESS: prints what the listener at ADDRESS:41136 says.
ask() {
    netns_exec "$1" perl -MIO::Socket::INET -e '
        for (1 .. 50) {
            my $c = IO::Socket::INET->new(PeerAddr => $ARGV[0], PeerPort => 41136, Timeout => 2);
            if ($c) { print scalar <$c>; exit 0 }
            select(undef, undef, undef, 0.1);
        }
        exit 1' "$2"
}
names_left() { ip netns list | awk '{print $1}' | grep -c -- "^$1-" || true; }

netns_setup a b || fail "setup"
[ "${NETNS_ADDR[a]}" != "${NETNS_ADDR[b]}" ] || fail "both machines have ${NETNS_ADDR[a]}"
listen a
listen b
[ "$(ask a "${NETNS_ADDR[b]}")" = "hello from b" ] || fail "a does not reach b at ${NETNS_ADDR[b]}"
[ "$(ask b "${NETNS_ADDR[a]}")" = "hello from a" ] || fail "b does not reach a at ${NETNS_ADDR[a]}"
[ "$(ask a 127.0.0.1)" = "hello from a" ] || fail "a's loopback is not its own"
ip -br addr | grep -qF "${NETNS_ADDR[a]}" && fail "the machine's own namespace holds a test address"

# A test that fails half-way: its trap takes everything away, listeners included.
bash -c "source '$here/netns.sh'; netns_setup x y; netns_exec x sleep 60 & sleep 0.5; exit 3"
[ $? -eq 3 ] || fail "the trap changed the failing test's exit code"
sleep 0.5
[ "$(ip netns list | grep -c -- '-x$\|-y$')" -eq 0 ] || fail "a failed test left: $(ip netns list)"

# A test killed outright runs no trap; the next setup takes its namespaces away.
killed=$(bash -c "source '$here/netns.sh'; netns_setup z; echo \$\$; kill -9 \$\$" 2>/dev/null)
[ "$(names_left "qv$killed")" -gt 0 ] || fail "the killed test made no namespace"
netns_setup c || fail "setup after a killed test"
[ "$(names_left "qv$killed")" -eq 0 ] || fail "the killed test's namespaces stay: $(ip netns list)"
echo "namespaces: two machines on one fixed port, and nothing left behind"
