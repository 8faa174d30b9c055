#!/bin/bash
# Builds the fuzz target over the lobby server's handling of what clients send
# (the lobby, the connection library and the platform layer, instrumented and
# sanitized) with clang's libFuzzer and runs it for a bounded number of inputs
# from the sessions the target writes at its start and what earlier runs
# found. FUZZ_SEED=<n> repeats a run. Without clang it exits 77 (skipped), or
# fails when QV_REQUIRE_ALL=1, which the full test command sets.
#   run_fuzz.sh <repository root> <work folder> [runs]
set -u
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../../support/fuzz_lib.sh"
fuzz_args "$@"
fuzz_probe

flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -I"$root" -I"$root/cvlink"
       -fsanitize=address,undefined -fno-sanitize-recover=undefined)
sources=()
for s in "$root"/lobby/*.cpp; do [ "$(basename "$s")" = main.cpp ] || sources+=("$s"); done
sources+=("$root"/cvlink/corvel/lowlevel/*.cpp "$root"/cvlink/corvel/*.cpp
          "$root/platform/sockets_linux.cpp" "$root/platform/threads_linux.cpp")
fuzz_compile

fuzz_seed
max_len=8192
fuzz_run fuzz_lobby "" 30 -lz -lpthread
exit $status
