#!/bin/bash
# Builds the connection library's fuzz targets with clang's libFuzzer and runs
# each for a bounded number of inputs. Each run starts from the seeds kept in
# corpus/<target> beside this script and from what earlier runs found (kept in
# the work folder), with a fresh random seed that it prints; FUZZ_SEED=<n>
# repeats a run. Without clang it exits 77 (skipped), or fails when
# QV_REQUIRE_ALL=1, which the full test command sets.
#   run_fuzz.sh <repository root> <work folder> [runs per target]
set -u
root=$1
out=$2
runs=${3:-20000}
cxx=${FUZZ_CXX:-clang++}
here="$root/tests/cvlink/fuzz"
targets=(fuzz_frames fuzz_bytes fuzz_store fuzz_handshake fuzz_udp)

skip() {
    echo "$1"
    [ "${QV_REQUIRE_ALL:-0}" = 1 ] && { echo "QV_REQUIRE_ALL=1: a skipped fuzz run fails"; exit 1; }
    exit 77
}

command -v "$cxx" >/dev/null 2>&1 || skip "$cxx not found: fuzz targets skipped"
mkdir -p "$out/obj"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$out/probe.cpp"
"$cxx" -fsanitize=fuzzer "$out/probe.cpp" -o "$out/probe" 2>/dev/null || skip "$cxx cannot link libFuzzer: fuzz targets skipped"

flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -I"$root" -I"$root/cvlink"
       -fsanitize=address,undefined -fno-sanitize-recover=undefined)
sources=("$root"/cvlink/corvel/lowlevel/*.cpp "$root"/cvlink/corvel/*.cpp
         "$root/platform/sockets_linux.cpp" "$root/platform/threads_linux.cpp")

# The library, instrumented for coverage, compiled side by side.
pids=()
objects=()
for s in "${sources[@]}"; do
    o="$out/obj/$(basename "$(dirname "$s")")_$(basename "${s%.cpp}").o"
    objects+=("$o")
    "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$s" -o "$o" &
    pids+=($!)
done
for p in "${pids[@]}"; do
    wait "$p" || { echo "compiling the library for fuzzing failed"; exit 1; }
done

seed=${FUZZ_SEED:-$(( $(od -An -N4 -tu4 /dev/urandom) % 2147483647 + 1 ))}
echo "fuzz seed $seed (FUZZ_SEED=$seed repeats this run)"
status=0
for target in "${targets[@]}"; do
    [ -f "$here/$target.cpp" ] || continue
    "$cxx" "${flags[@]}" -fsanitize=fuzzer "$here/$target.cpp" "${objects[@]}" -lz -lpthread \
        -o "$out/$target" || { echo "building $target failed"; exit 1; }
    found="$out/corpus_$target"  # new inputs land here and are kept for later runs
    mkdir -p "$found"
    seeds="$here/corpus/$target"
    [ -d "$seeds" ] || seeds=""
    echo "== $target: $runs runs, seed $seed"
    (cd "$out" && "./$target" -runs="$runs" -seed="$seed" -max_len=4096 -max_total_time=30 -rss_limit_mb=2048 -print_final_stats=1 \
        "$found" $seeds) >"$out/$target.log" 2>&1 || { status=1; echo "$target FAILED with seed $seed"; }
    tail -n 12 "$out/$target.log"
done
exit $status
