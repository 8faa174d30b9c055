#!/bin/bash
# Builds the fuzz target over network play's readers with clang's libFuzzer
# (the game's net and core, the connection library and the platform layer,
# instrumented and sanitized) and runs it for a bounded number of inputs from
# the seeds beside this script and what earlier runs found. FUZZ_SEED=<n>
# repeats a run. Without clang it exits 77 (skipped), or fails when
# QV_REQUIRE_ALL=1, which the full test command sets.
#   run_fuzz.sh <repository root> <work folder> [runs]
set -u
root=$1
out=$2
runs=${3:-20000}
cxx=${FUZZ_CXX:-clang++}
here="$root/tests/net/fuzz"

skip() {
    echo "$1"
    [ "${QV_REQUIRE_ALL:-0}" = 1 ] && { echo "QV_REQUIRE_ALL=1: a skipped fuzz run fails"; exit 1; }
    exit 77
}

command -v "$cxx" >/dev/null 2>&1 || skip "$cxx not found: fuzz target skipped"
mkdir -p "$out/obj"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$out/probe.cpp"
"$cxx" -fsanitize=fuzzer "$out/probe.cpp" -o "$out/probe" 2>/dev/null || skip "$cxx cannot link libFuzzer: fuzz target skipped"

packages="allegro allegrogl loadpng freetype2 libpng zlib gl glu x11"
flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -I"$root" -I"$root/src" -I"$root/cvlink"
       $(pkg-config --cflags $packages) -fsanitize=address,undefined -fno-sanitize-recover=undefined)
sources=("$root"/src/net/*.cpp "$root"/src/core/*.cpp "$root"/cvlink/CvConnect.cpp
         "$root"/cvlink/corvel/lowlevel/*.cpp "$root"/cvlink/corvel/*.cpp
         "$root"/platform/{sockets,threads,alleg,input,random}_linux.cpp "$root"/platform/ol_linux/*.cpp)

pids=()
objects=()
for s in "${sources[@]}"; do
    o="$out/obj/$(basename "$(dirname "$s")")_$(basename "${s%.cpp}").o"
    objects+=("$o")
    "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$s" -o "$o" &
    pids+=($!)
    # at most eight compilers at once
    if [ ${#pids[@]} -ge 8 ]; then
        wait "${pids[0]}" || { echo "compiling $s's batch for fuzzing failed"; exit 1; }
        pids=("${pids[@]:1}")
    fi
done
for p in "${pids[@]}"; do
    wait "$p" || { echo "compiling for fuzzing failed"; exit 1; }
done

target=fuzz_readers
"$cxx" "${flags[@]}" -fsanitize=fuzzer "$here/$target.cpp" "${objects[@]}" $(pkg-config --libs $packages) -lpthread \
    -o "$out/$target" || { echo "building $target failed"; exit 1; }
seed=${FUZZ_SEED:-$(( $(od -An -N4 -tu4 /dev/urandom) % 2147483647 + 1 ))}
echo "fuzz seed $seed (FUZZ_SEED=$seed repeats this run)"
found="$out/corpus_$target"  # new inputs land here and are kept for later runs
mkdir -p "$found"
seeds="$here/corpus"
[ -d "$seeds" ] || seeds=""
status=0
(cd "$out" && "./$target" -runs="$runs" -seed="$seed" -max_len=4096 -max_total_time=60 -rss_limit_mb=2048 \
    -print_final_stats=1 "$found" $seeds) >"$out/$target.log" 2>&1 || { status=1; echo "$target FAILED with seed $seed"; }
tail -n 12 "$out/$target.log"
exit $status
