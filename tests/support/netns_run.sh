#!/bin/sh
# Runs a test program in a network namespace of its own, its loopback up, so
# that the game's fixed ports meet no other test's: as root directly, as
# another user in a user namespace where the machine allows one. Listing the
# program's tests needs none. Where no namespace can be had the test is
# skipped, saying why in one line, except under the test command
# (QV_REQUIRE_ALL=1), where it fails.
for a in "$@"; do
    [ "$a" = --gtest_list_tests ] && exec "$@"
done
if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
    how="--net"
elif why=$(unshare --user --map-root-user --net true 2>&1); then
    how="--user --map-root-user --net"
else
    [ "$(id -u)" -eq 0 ] && why="unshare --net fails" || why="not root, and no user namespace: $why"
    if [ "${QV_REQUIRE_ALL:-0}" != 0 ]; then
        echo "network namespaces unavailable: $why"
        exit 1
    fi
    echo "[  SKIPPED ] network namespaces unavailable: $why"
    exit 0
fi
exec unshare $how sh -c 'ip link set lo up && exec "$0" "$@"' "$@"
