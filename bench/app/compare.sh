#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times Tansaku as a user meets it and, in the same run, neofetch --stdout (Debian package
# neofetch), and prints the ratios:
#   - process start to the fully loaded main window (every probe, the drive list, the
#     status text) under Qt's offscreen platform; TANSAKU_QUIT_AFTER_LOAD=1 makes the
#     program end as soon as the loaded window has been shown;
#   - tansaku --report (no window, no display).
# Targets: the window in at most 150 ms, the report in at most 30 ms.
#   bench/app/compare.sh [build folder]     (default: build-bench)
# Build first:  cmake --preset bench && cmake --build --preset bench --target tansaku
set -euo pipefail
build="${1:-build-bench}"
program="$build/bin/tansaku"
[ -x "$program" ] || { echo "compare.sh: $program not found; build tansaku first" >&2; exit 2; }
runs=20

# Mean wall time of a command over $runs runs, in milliseconds (after one warm-up run).
time_ms() {
    /usr/bin/python3 - "$runs" "$@" <<'PY'
import os, subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TANSAKU_QUIT_AFTER_LOAD="1")
run = lambda: subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=env, check=False)
run()
start = time.perf_counter()
for _ in range(runs):
    run()
print("%.1f" % ((time.perf_counter() - start) * 1000 / runs))
PY
}

within() { awk -v t="$1" -v limit="$2" 'BEGIN { exit !(t <= limit) }'; }

window_ms=$(time_ms "$program")
report_ms=$(time_ms "$program" --report)
printf '%-26s %8s ms   %s\n' "tansaku (loaded window)" "$window_ms" \
    "$(within "$window_ms" 150 && echo "within the 150 ms target" || echo "OVER the 150 ms target")"
printf '%-26s %8s ms   %s\n' "tansaku --report" "$report_ms" \
    "$(within "$report_ms" 30 && echo "within the 30 ms target" || echo "OVER the 30 ms target")"

if ! command -v neofetch >/dev/null; then
    echo "neofetch --stdout            not installed (apt-get install neofetch): no ratio"
    exit 0
fi
peer_ms=$(time_ms neofetch --stdout)
printf '%-26s %8s ms\n' "neofetch --stdout" "$peer_ms"
awk -v w="$window_ms" -v r="$report_ms" -v p="$peer_ms" 'BEGIN {
    printf "ratio window / neofetch:    %.2f\n", w / p
    printf "ratio report / neofetch:    %.2f\n", r / p }'
