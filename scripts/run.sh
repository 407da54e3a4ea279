#!/usr/bin/env bash
# Installs the dependencies, builds the Release program and starts it in a
# working directory that holds its sample picture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target vextora2
cd data
exec ../build/ui/vextora2
