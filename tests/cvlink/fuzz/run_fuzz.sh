#!/bin/bash
# Builds the connection library's fuzz targets with clang's libFuzzer and runs
# each for a bounded number of inputs. Each run starts from the seeds kept in
# corpus/<target> beside this script and from what earlier runs found (kept in
# the work folder), with a fresh random seed that it prints; FUZZ_SEED=<n>
# repeats a run. Without clang it exits 77 (skipped), or fails when
# QV_REQUIRE_ALL=1, which the full test command sets.
#   run_fuzz.sh <repository root> <work folder> [runs per target]
set -u
here=$(cd "$(dirname "$0")" && pwd)
targets=(fuzz_frames fuzz_bytes fuzz_store fuzz_handshake fuzz_udp)

source "$here/../../support/fuzz_lib.sh"
fuzz_args "$@"
fuzz_probe

flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -I"$root" -I"$root/cvlink"
       -fsanitize=address,undefined -fno-sanitize-recover=undefined)
sources=("$root"/cvlink/corvel/lowlevel/*.cpp "$root"/cvlink/corvel/*.cpp
         "$root/platform/sockets_linux.cpp" "$root/platform/threads_linux.cpp")
fuzz_compile

fuzz_seed
for target in "${targets[@]}"; do
    [ -f "$here/$target.cpp" ] || continue
    fuzz_run "$target" "$here/corpus/$target" 30 -lz -lpthread
done
exit $status
