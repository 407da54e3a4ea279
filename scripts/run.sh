#!/usr/bin/env bash
# Installs the dependencies, builds the Release program and starts it in a
# working directory that holds its sample picture.
set -euo pipefail
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "vextora2 shows its windows on a graphical desktop, and none is here (DISPLAY is not set)" >&2
  exit 1
fi
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target vextora2
cd data
exec ../build/bin/vextora2
