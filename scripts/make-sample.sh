#!/usr/bin/env bash
# Remakes data/sample.bmp, the picture of the "About Vextora" tab: a cube net
# that the program composes from six generated die faces.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j 4 --target vextora_make_sample
mkdir -p data
build/bin/vextora_make_sample data/sample.bmp
