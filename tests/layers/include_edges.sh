#!/bin/bash
# Fails on an include that crosses the layers upward. Reads every
# #include "<folder>/..." line (a bare "Name.h" counts as folder Name) of the
# libraries under <root> and checks the folder against the table below.
# Usage: include_edges.sh <root>
set -u
root="$1"

# Library folder -> the folders its files may include. app may include anything.
declare -A allowed=(
    [platform]="platform"
    [cvlink]="platform corvel CvConnect CorvelInterface"
    [lobby]="lobby platform corvel CvConnect CorvelInterface"
    [src/core]="core platform"
    [src/present]="present core platform"
    [src/menus]="menus present core platform"
    [src/ai]="ai core platform"
    [src/net]="net core platform corvel CvConnect CorvelInterface"
    [src/app]="*"
)

bad=0
checked=0
for lib in "${!allowed[@]}"; do
    [ -d "$root/$lib" ] || continue
    [ "${allowed[$lib]}" = "*" ] && continue
    while IFS= read -r hit; do
        file="${hit%%:*}"
        rest="${hit#*:}"
        line="${rest%%:*}"
        path=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"${rest#*:}")
        [ -n "$path" ] || continue
        if [[ "$path" == */* ]]; then folder="${path%%/*}"; else folder="${path%.*}"; fi
        checked=$((checked + 1))
        ok=0
        for a in ${allowed[$lib]}; do [ "$folder" = "$a" ] && ok=1; done
        if [ $ok -eq 0 ]; then
            echo "${file#"$root"/}:$line: $lib may not include \"$path\""
            bad=$((bad + 1))
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$lib" --include='*.h' --include='*.cpp')
done

# The lobby server is a program of its own: no library of the game includes it.
while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    checked=$((checked + 1))
    echo "${file#"$root"/}:${rest%%:*}: only lobby/ may include the lobby server"
    bad=$((bad + 1))
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"lobby/' "$root/platform" "$root/cvlink" "$root/src" \
             --include='*.h' --include='*.cpp' 2>/dev/null)

# A platform part's private header (platform/<part>/internal.h) serves that part's own files only.
while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    path=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"${rest#*:}")
    [[ "$path" == platform/*/internal.h ]] || continue
    checked=$((checked + 1))
    part="${path%/internal.h}"
    if [ "${file#"$root"/}" != "$part/${file##*/}" ]; then
        echo "${file#"$root"/}:${rest%%:*}: only $part/ may include \"$path\""
        bad=$((bad + 1))
    fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/[^"]*/internal\.h"' "$root" \
             --include='*.h' --include='*.cpp' --exclude-dir=build --exclude-dir=build-asan --exclude-dir=.git)

if [ $bad -gt 0 ]; then
    echo "$bad include(s) against the layers"
    exit 1
fi
if [ $checked -eq 0 ]; then
    echo "no includes found under $root"
    exit 1
fi
echo "$checked includes follow the layers"
