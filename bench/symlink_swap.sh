#!/usr/bin/env bash
# Runs ortalvin-render RUNS times (2000 unless given) on a figure while
# another process keeps turning OUTPUT into a link to that figure and back
# into a file, and counts the runs after which the figure had changed; fails
# unless there are none. Usage: bench/symlink_swap.sh [TOOL] [RUNS]
set -euo pipefail
tool=$(realpath "${1:-build/release/render/ortalvin-render}")
runs=${2:-2000}
folder=$(mktemp -d)
trap 'kill "$swapper" 2>/dev/null || true; rm -rf "$folder"' EXIT
cd "$folder"
"$tool" --size 200x150 -f bmp fig.bmp
figure=$(sha256sum <fig.bmp)
echo old >o.bmp
(
  while :; do
    ln -sfn fig.bmp o.bmp
    rm -f o.bmp
    echo old >o.bmp
  done
) &
swapper=$!
changes=0 written=0 refused=0
for ((run = 0; run < runs; ++run)); do
  if "$tool" -m uniform -b fig.bmp o.bmp 2>/dev/null; then
    written=$((written + 1))
  else
    refused=$((refused + 1))
  fi
  if [ "$(sha256sum <fig.bmp)" != "$figure" ]; then
    changes=$((changes + 1))
    "$tool" --size 200x150 -f bmp fig.bmp
  fi
done
echo "$runs runs: $written written, $refused refused, $changes figure changes"
[ "$changes" -eq 0 ]
