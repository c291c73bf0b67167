#!/usr/bin/env bash
# Installs the Debian packages the build needs, once; later calls find them present and do nothing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ccache
  libbullet-dev librecast-dev
  libglfw3-dev libglew-dev libgl-dev libegl-dev libopenal-dev
  libsqlite3-dev nlohmann-json3-dev libcpp-httplib-dev libglm-dev libstb-dev
  libfluidsynth-dev timgm6mb-soundfont
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei fonts-font-awesome xvfb xauth
  clang libclang-rt-14-dev
  libnotify-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    SUDO=()
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO=(sudo -n)
  elif command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: install them as root (apt-get install ${missing[*]}), or install sudo" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq || { echo "setup: apt-get update failed" >&2; exit 1; }
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    || { echo "setup: apt-get install failed for: ${missing[*]}" >&2; exit 1; }
fi
