#!/usr/bin/env bash
# Installs everything the program and its tests need on Debian 12.
# Idempotent: when every package is present it prints nothing and exits 0.
set -euo pipefail

# Names carry a version only where it is the library's own (GTK 3, wxWidgets
# 3.2); the compiler packages are Debian's default versions.
packages=(
  build-essential cmake pkg-config # the build
  libfreeimage3 # picture decoding, opened at run time
  libfreetype-dev libfontconfig-dev fonts-dejavu-core # the toolkit's text and a font for it
  libwxgtk3.2-dev libgtk-3-dev libx11-dev xdg-utils # the desktop backend; xdg-open for "send to edit"
  libgtest-dev libgmock-dev libbenchmark-dev # tests and benchmarks
  xvfb xauth xdotool imagemagick # the desktop tests' X server and hands; test pictures, screenshots
  clang libclang-rt-dev # LLVM's FuzzedDataProvider.h for the tests; libFuzzer for scripts/fuzz.sh
  libvips-dev libvips-tools libjpeg-turbo-progs # scripts/bench-job.sh: its libvips peer, djpeg
)

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
