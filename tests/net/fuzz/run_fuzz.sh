#!/bin/bash
# Builds the fuzz target over network play's readers with clang's libFuzzer
# (the game's net and core, the connection library and the platform layer,
# instrumented and sanitized) and runs it for a bounded number of inputs from
# the seeds beside this script and what earlier runs found. FUZZ_SEED=<n>
# repeats a run. Without clang it exits 77 (skipped), or fails when
# QV_REQUIRE_ALL=1, which the full test command sets.
#   run_fuzz.sh <repository root> <work folder> [runs]
set -u
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../../support/fuzz_lib.sh"
fuzz_args "$@"
fuzz_probe

packages="allegro allegrogl loadpng freetype2 libpng zlib gl glu x11"
flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -I"$root" -I"$root/src" -I"$root/cvlink"
       $(pkg-config --cflags $packages) -fsanitize=address,undefined -fno-sanitize-recover=undefined)
sources=("$root"/src/net/*.cpp "$root"/src/core/*.cpp "$root"/cvlink/CvConnect.cpp
         "$root"/cvlink/corvel/lowlevel/*.cpp "$root"/cvlink/corvel/*.cpp
         "$root"/platform/{sockets,threads,alleg,input,random}_linux.cpp "$root"/platform/ol_linux/*.cpp)
fuzz_compile

fuzz_seed
fuzz_run fuzz_readers "$here/corpus" 60 $(pkg-config --libs $packages) -lpthread
exit $status
