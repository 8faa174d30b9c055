# Steps shared by the fuzz runners (sourced). The runner sets here (its own
# folder) and calls fuzz_args with its arguments, then sets flags and sources
# before fuzz_compile.

# <repository root> <work folder> [runs per target]
fuzz_args() {
    root=$1
    out=$2
    runs=${3:-20000}
    cxx=${FUZZ_CXX:-clang++}
}

# Skipped (77), or a failure under QV_REQUIRE_ALL=1, which the full test command sets.
fuzz_skip() {
    echo "$1"
    [ "${QV_REQUIRE_ALL:-0}" = 1 ] && { echo "QV_REQUIRE_ALL=1: a skipped fuzz run fails"; exit 1; }
    exit 77
}

# clang with libFuzzer, or a skip.
fuzz_probe() {
    command -v "$cxx" >/dev/null 2>&1 || fuzz_skip "$cxx not found: fuzzing skipped"
    mkdir -p "$out/obj"
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$out/probe.cpp"
    "$cxx" -fsanitize=fuzzer "$out/probe.cpp" -o "$out/probe" 2>/dev/null ||
        fuzz_skip "$cxx cannot link libFuzzer: fuzzing skipped"
}

# Compiles "${sources[@]}" instrumented for coverage, at most eight at once,
# into "${objects[@]}".
fuzz_compile() {
    local pids=() s o
    objects=()
    for s in "${sources[@]}"; do
        o="$out/obj/$(basename "$(dirname "$s")")_$(basename "${s%.cpp}").o"
        objects+=("$o")
        "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$s" -o "$o" &
        pids+=($!)
        if [ ${#pids[@]} -ge 8 ]; then
            wait "${pids[0]}" || { echo "compiling for fuzzing failed"; exit 1; }
            pids=("${pids[@]:1}")
        fi
    done
    for s in "${pids[@]}"; do
        wait "$s" || { echo "compiling for fuzzing failed"; exit 1; }
    done
}

# A fresh seed per run, printed so that FUZZ_SEED=<n> repeats it.
fuzz_seed() {
    seed=${FUZZ_SEED:-$(( $(od -An -N4 -tu4 /dev/urandom) % 2147483647 + 1 ))}
    echo "fuzz seed $seed (FUZZ_SEED=$seed repeats this run)"
    status=0
}

# fuzz_run <target> <seed folders, blank-separated> <seconds at most> <link
# options...>: builds and runs one target; a failure sets status to 1. A
# target may write seeds of its own at its start into the folder named by
# QV_FUZZ_SEEDS. Inputs are at most max_len bytes (4096 unless the runner
# sets it).
fuzz_run() {
    local target=$1 seeds="" seconds=$3 s
    for s in $2; do [ -d "$s" ] && seeds="$seeds $s"; done
    shift 3
    "$cxx" "${flags[@]}" -fsanitize=fuzzer "$here/$target.cpp" "${objects[@]}" "$@" \
        -o "$out/$target" || { echo "building $target failed"; exit 1; }
    local found="$out/corpus_$target"  # new inputs land here and are kept for later runs
    local made="$out/made_$target"     # what the target writes at its start
    mkdir -p "$found" "$made"
    echo "== $target: $runs runs, seed $seed"
    (cd "$out" && QV_FUZZ_SEEDS="$made" "./$target" -runs="$runs" -seed="$seed" -max_len="${max_len:-4096}" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$found" "$made" $seeds) \
        >"$out/$target.log" 2>&1 || { status=1; echo "$target FAILED with seed $seed"; }
    tail -n 12 "$out/$target.log"
}
