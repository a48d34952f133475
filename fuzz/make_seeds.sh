#!/bin/sh
# Turns BMP files into fuzzer seeds: each file once per model, behind the
# parameters fuzzOne reads first (τ = 0.30 as a little-endian double, then the
# model byte), so that mutations start from pictures that plot.
#
#   fuzz/make_seeds.sh SEED_DIR tests/data/bmpsuite/*/*.bmp
set -eu

if [ "$#" -lt 2 ]; then
    echo "usage: $0 SEED_DIR FILE.bmp..." >&2
    exit 2
fi
seeds=$1
shift
mkdir -p "$seeds"
for file in "$@"; do
    name=$(basename "$(dirname "$file")")-$(basename "$file" .bmp)
    for model in 0 1 2 3 4; do
        {
            printf '\063\063\063\063\063\063\323\077'
            printf "\\00$model"
            cat "$file"
        } >"$seeds/$name-$model"
    done
done
