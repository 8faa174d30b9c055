#!/bin/bash
# Builds the fuzz targets over the game's file readers (saved games, maps, AI
# profiles and the settings) with clang's libFuzzer, the game's core, drawing,
# menus and computer player instrumented and sanitized, and runs each for a
# bounded number of inputs from the shipped files, the saved games the game
# writes at the target's start and what earlier runs found. FUZZ_SEED=<n>
# repeats a run. Without clang it exits 77 (skipped), or fails when
# QV_REQUIRE_ALL=1, which the full test command sets.
#   run_fuzz.sh <repository root> <work folder> [runs per target]
set -u
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../../support/fuzz_lib.sh"
fuzz_args "$@"
fuzz_probe

packages="allegro allegrogl loadpng freetype2 libpng zlib gl glu x11 openal vorbisfile"
flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -I"$root" -I"$root/src" -DQV_SOURCE_DIR="\"$root\""
       $(pkg-config --cflags $packages) -fsanitize=address,undefined -fno-sanitize-recover=undefined)
sources=("$root"/src/core/*.cpp "$root"/src/present/*.cpp "$root"/src/menus/*.cpp "$root"/src/ai/*.cpp
         "$root"/platform/{alleg,input,random}_linux.cpp "$root"/platform/ol_linux/*.cpp "$root"/platform/snd_linux/*.cpp)
fuzz_compile

# The settings file alone: data/ holds the pictures and sounds too.
mkdir -p "$out/shipped_settings"
cp "$root/data/ostrel.ini" "$out/shipped_settings/"

fuzz_seed
libs=($(pkg-config --libs $packages) -lpthread)
max_len=32768 fuzz_run fuzz_savegame "" 30 "${libs[@]}"
max_len=16384 fuzz_run fuzz_mapfile "$root/maps" 30 "${libs[@]}"
max_len=4096 fuzz_run fuzz_aiprofile "$root/ai $root/maps" 30 "${libs[@]}"
max_len=16384 fuzz_run fuzz_settings "$out/shipped_settings" 30 "${libs[@]}"
exit $status
