#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test, fuzz and run.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
packages=(
  build-essential g++ cmake ninja-build ccache pkg-config python3
  clang libclang-rt-14-dev llvm lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev zlib1g-dev nlohmann-json3-dev libstb-dev libmpg123-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  xvfb ffmpeg python3-pil
  # The demo's fonts are rendered from DejaVu; its pictures are checked with
  # pngcheck, its screens walked under Xvfb with xdotool's real X input.
  fonts-dejavu-core pngcheck xdotool libx11-dev
  # Independent InstallShield reader the cabinet fixtures are held against.
  unshield
  # Benchmark peers only: OpenSSL's SHA-256 and libpng beside ours.
  libssl-dev libpng-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
