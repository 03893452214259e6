#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the mail encodings against coreutils and iconv on the same 100 MiB data in one
# run, prints the ratios, and measures the peak memory of EncodeFileBase64.
#
#   cmake --preset bench && cmake --build --preset bench   (this script builds nothing)
#   bash bench/encoding/compare.sh
#
# BENCH_BUILD names another build folder (default: build-bench at the top of the tree).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
bench=$build/bin/bench_encoding
peak=$build/bin/file_base64_peak
for b in "$bench" "$peak"; do
    if [ ! -x "$b" ]; then
        echo "compare.sh: $b is missing; build the bench preset first:" >&2
        echo "  cmake --preset bench && cmake --build --preset bench" >&2
        exit 1
    fi
done

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
size=$((100 * 1024 * 1024))
head -c "$size" /dev/urandom >"$data/random.bin"
/usr/bin/python3 - "$data/text.utf16le" "$size" <<'PY'
import sys
line = ("お世話になっております。PC情報をお送りします。OS: Linux 6.1、メモリ 16,384 KB、"
        "ドライブＣの空き容量は１２３ＧＢです。\r\n")
chars = int(sys.argv[2]) // 2
text = (line * (chars // len(line) + 1))[:chars]
with open(sys.argv[1], "wb") as f:
    f.write(text.encode("utf-16-le"))
PY

# Best of three wall-clock runs of a command, in seconds.
best_of_3() {
    /usr/bin/python3 - "$@" <<'PY'
import subprocess, sys, time
best = None
for _ in range(3):
    t0 = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
    t = time.perf_counter() - t0
    best = t if best is None else min(best, t)
print(best)
PY
}

cat "$data/random.bin" "$data/text.utf16le" >/dev/null  # into the page cache
base64_s=$(best_of_3 base64 -w0 "$data/random.bin")
iconv_s=$(best_of_3 iconv -f UTF-16LE -t CP932 "$data/text.utf16le")

BENCH_DATA=$data "$bench" --benchmark_format=json --benchmark_out="$data/bench.json" \
    --benchmark_out_format=json >/dev/null

/usr/bin/python3 - "$data/bench.json" "$size" "$base64_s" "$iconv_s" <<'PY'
import json, sys
results = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
size, base64_s, iconv_s = int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
mbps = lambda name: results[name]["bytes_per_second"] / 1e6
peer = lambda secs: size / secs / 1e6
rows = [
    ("EncodeBase64 (in memory)", mbps("BM_EncodeBase64"), "base64 -w0", peer(base64_s), 1.0),
    ("EncodeFileBase64", mbps("BM_EncodeFileBase64"), "base64 -w0", peer(base64_s), None),
    ("cp932::encode", mbps("BM_Cp932Encode"), "iconv -t CP932", peer(iconv_s), 3.0),
    ("cp932::encode", mbps("BM_Cp932Encode"), "iconv(3) in process", mbps("BM_IconvCp932"), 3.0),
    ("ConvertToJis", mbps("BM_ConvertToJis"), "iconv -t CP932", peer(iconv_s), None),
]
print("%-26s %9s   %-20s %9s  %6s  %s" % ("this project", "MB/s", "peer", "MB/s", "ratio", "target"))
for ours, o, name, p, target in rows:
    verdict = "" if target is None else ("%.0fx %s" % (target, "met" if o / p >= target else "MISSED"))
    print("%-26s %9.0f   %-20s %9.0f  %5.2fx  %s" % (ours, o, name, p, o / p, verdict))
PY

echo
echo "EncodeFileBase64 peak memory on the 100 MiB file (one piece is 32 KiB):"
"$peak" "$data/random.bin"
if [ -x /usr/bin/time ]; then
    /usr/bin/time -v "$peak" "$data/random.bin" 2>&1 >/dev/null | grep 'Maximum resident'
fi
