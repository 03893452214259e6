#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the probes of the main window (bench_probes) and, in the same run, the
# general-purpose system-information tools neofetch and inxi when they are installed,
# and prints how many times faster the probes are.
#   bench/probes/compare.sh [build folder]     (default: build-bench)
# Build first:  cmake --preset bench && cmake --build --preset bench --target bench_probes
set -euo pipefail
build="${1:-build-bench}"
bench="$build/bin/bench_probes"
[ -x "$bench" ] || { echo "compare.sh: $bench not found; build bench_probes first" >&2; exit 2; }
runs=20

probes_ms=$("$bench" --benchmark_filter=BM_AllProbesOfTheMainWindow --benchmark_format=json \
                     --benchmark_min_time=1 2>/dev/null |
            /usr/bin/python3 -c 'import json,sys
b = json.load(sys.stdin)["benchmarks"][0]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
print("%.3f" % (b["real_time"] * scale))')
printf '%-22s %10s ms\n' "tansaku probes" "$probes_ms"
awk -v t="$probes_ms" 'BEGIN { exit !(t <= 5.0) }' && echo "  within the 5 ms target" \
    || echo "  OVER the 5 ms target"

# Mean wall time of a command over $runs runs, in milliseconds.
time_ms() {
    /usr/bin/python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # warm the caches
start = time.perf_counter()
for _ in range(runs):
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%.3f" % ((time.perf_counter() - start) * 1000 / runs))
PY
}

for peer in "neofetch --stdout" "inxi -F"; do
    program=${peer%% *}
    if ! command -v "$program" >/dev/null; then
        printf '%-22s not installed (apt-get install %s)\n' "$peer" "$program"
        continue
    fi
    # shellcheck disable=SC2086
    peer_ms=$(time_ms $peer)
    ratio=$(awk -v a="$peer_ms" -v b="$probes_ms" 'BEGIN { printf "%.0f", a / b }')
    printf '%-22s %10s ms   probes are %sx faster\n' "$peer" "$peer_ms" "$ratio"
done
