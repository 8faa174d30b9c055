# Shared step of the tests that end the program from outside (sourced after lib.sh).
# Waits for the game to end; then $rc is its exit code. Fails with the
# message in $1 when it still runs and has stalled.
await_end() {
    wait_until "$1" ended
    wait $pid
    rc=$?
    pid=""
}
