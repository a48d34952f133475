#!/usr/bin/env bash
# Start-up to the first painted frame and peak memory of the Ortalvin window,
# each against a bare Qt window of the same size, both built in this run and
# shown on the same Xvfb screen. Usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/dev}
runs=${2:-20}
cmake --build "$build" --target first_frame >/dev/null
program="$build/bench/first_frame"

Xvfb :97 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
export DISPLAY=:97 QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

# One line per run: kind, milliseconds to the first frame, peak KiB.
measure() {
  local start end line
  start=$(date +%s%N)
  line=$("$program" "$1")
  end=$(date +%s%N)
  echo "$1 $(((end - start) / 1000000)) ${line#shown }"
}

"$program" bare >/dev/null # warm the file cache for both
"$program" window >/dev/null
results=$(for _ in $(seq "$runs"); do measure bare; measure window; done)

python3 - "$results" <<'PY'
import statistics, sys
rows = [line.split() for line in sys.argv[1].splitlines()]
def median(kind, column):
    return statistics.median(float(row[column]) for row in rows if row[0] == kind)
bare_ms, window_ms = median("bare", 1), median("window", 1)
bare_kib, window_kib = median("bare", 2), median("window", 2)
print(f"start-up to first frame: window {window_ms:.0f} ms, bare {bare_ms:.0f} ms, "
      f"ratio {window_ms / bare_ms:.2f} (goal at most 1.2)")
print(f"peak memory: window {window_kib / 1024:.1f} MiB, bare {bare_kib / 1024:.1f} MiB, "
      f"difference {(window_kib - bare_kib) / 1024:.2f} MiB (goal at most 5 MiB)")
PY
