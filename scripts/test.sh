#!/usr/bin/env bash
# Installs the dependencies, builds the test build (sanitizers on) and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Test -DVEXTORA_TESTS=ON -DVEXTORA_BENCH=OFF >/dev/null
cmake --build build-test -j "$(nproc)"
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
