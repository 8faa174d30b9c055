#!/bin/sh
# How the network tests get namespaces of their own on this machine.
#
#   netns_probe.sh               prints "direct" (this user may make them: root)
#                                or "private" (inside a user namespace of the
#                                test's own); where neither works, prints why in
#                                one line and fails
#   netns_probe.sh private CMD   runs CMD as root of a user, mount and network
#                                namespace of its own, with a /run/netns of its
#                                own for ip netns
#
# Each way is tried as the tests use it: a namespace made and entered with
# ip netns exec (in a chroot or some containers the making works and the
# entering fails: "mount --make-rslave / failed").

if [ "${1:-}" = private ]; then
    shift
    # ip netns keeps its namespaces in /run/netns, which this user may not
    # write: a tmpfs over it (or over /run where it does not exist yet), seen
    # only by this mount namespace.
    exec unshare --user --map-root-user --mount --net --propagation private sh -c '
        if [ -d /run/netns ]; then
            mount -t tmpfs -o mode=755 qv-netns /run/netns
        else
            mount -t tmpfs -o mode=755 qv-run /run && mkdir /run/netns
        fi || { echo "no tmpfs for /run/netns in a mount namespace of our own" >&2; exit 1; }
        # The X servers started in here own their socket folder, which they
        # must to make their sockets there, and only the machines in here,
        # which reach them by path from namespaces of their own, see it.
        [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
        mount -t tmpfs -o mode=1777 qv-x11 /tmp/.X11-unix ||
            { echo "no tmpfs for /tmp/.X11-unix in a mount namespace of our own" >&2; exit 1; }
        exec "$@"' sh "$@"
fi

# Makes a namespace, enters it, removes it; the last line of what failed otherwise.
enter_one() {
    out=$( { ip netns add "$1" && ip netns exec "$1" true; } 2>&1)
    rc=$?
    ip netns del "$1" 2>/dev/null
    [ $rc -eq 0 ] || { echo "$out" | tail -n 1; return 1; }
}

command -v ip >/dev/null 2>&1 || { echo "no ip command (iproute2)"; exit 1; }
command -v unshare >/dev/null 2>&1 || { echo "no unshare command (util-linux)"; exit 1; }
if [ "$(id -u)" -eq 0 ]; then
    direct=$(enter_one "qvprobe$$") && { echo direct; exit 0; }
    direct="as root, ip netns exec fails: $direct"
else
    direct="not root"
fi
# Inside, this script is root and tries the direct way; the probe must not go deeper.
[ -n "${QV_NETNS_PRIVATE:-}" ] && { echo "$direct"; exit 1; }
private=$(QV_NETNS_PRIVATE=1 sh "$0" private sh "$0" 2>&1 | tail -n 1)
[ "$private" = direct ] && { echo private; exit 0; }
echo "$direct; and in a user namespace: ${private:-no output}"
exit 1
