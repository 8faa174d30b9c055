#!/bin/bash
# Builds the connection library's fuzz targets with clang's libFuzzer and runs
# each for a bounded number of inputs. Exits 77 (skipped) without clang.
#   run_fuzz.sh <repository root> <work folder> [runs per target]
set -u
root=$1
out=$2
runs=${3:-20000}
cxx=${FUZZ_CXX:-clang++}

if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "$cxx not found: fuzz targets skipped"
    exit 77
fi
mkdir -p "$out/obj"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$out/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer "$out/probe.cpp" -o "$out/probe" 2>/dev/null; then
    echo "$cxx cannot link libFuzzer: fuzz targets skipped"
    exit 77
fi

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

status=0
for target in fuzz_frames fuzz_bytes; do
    "$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/tests/cvlink/fuzz/$target.cpp" "${objects[@]}" -lz -lpthread \
        -o "$out/$target" || { echo "building $target failed"; exit 1; }
    corpus="$out/corpus_$target"
    rm -rf "$corpus" && mkdir -p "$corpus"
    # A start that already holds whole frames and a zlib stream.
    printf '\x07COR\x00\x00\x02\x1b\x05CXCOR\xc8\x00\x00' >"$corpus/seed1"
    printf 'x\x9c\xcbH\xcd\xc9\xc9\x07\x00\x06,\x02\x15' >"$corpus/seed2"
    echo "== $target: $runs runs"
    (cd "$out" && "./$target" -runs="$runs" -seed=1 -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 "$corpus") \
        >"$out/$target.log" 2>&1 || status=1
    tail -n 12 "$out/$target.log"
done
exit $status
