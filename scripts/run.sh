#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts Tansaku.
# Arguments are passed to the program (for example: scripts/run.sh --report).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build run
export LC_ALL=${LC_ALL:-C.UTF-8}
bash scripts/build.sh default
if [ -x build/bin/tansaku ]; then
    exec build/bin/tansaku "$@"
fi
echo
echo "Built:"
for f in build/bin/* build/lib/*.so*; do
    [ -e "$f" ] && echo "  $f"
done
echo "Tansaku's main window is not part of this build yet. The mail program is ready:"
echo "  build/bin/hikyaku --help"
