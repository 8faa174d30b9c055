# Shared step of the tests that end the program from outside (sourced after lib.sh).
# Waits up to 2 s for the game to end; then $rc is its exit code. Fails with
# the message in $1 when it still runs.
await_end() {
    for _ in $(seq 1 40); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
    kill -0 $pid 2>/dev/null && fail "$1"
    wait $pid
    rc=$?
    pid=""
}
