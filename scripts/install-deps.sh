#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang
  # Qt 6: core, widgets, xml, network, test, charts (charts' CMake package needs the OpenGL dev files)
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  # audio layer and formats
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libmpcdec-dev
  libogg-dev libvorbis-dev libflac-dev
  # report transformation
  libxml2-dev libxslt1-dev
  # signature check of update packages (OpenSSL's EVP, Ed25519)
  libssl-dev
  # the Debian package: dpkg-shlibdeps (dpkg-dev) and file for CPack, and the validators of its
  # desktop file and AppStream data
  dpkg-dev file desktop-file-utils appstream
  # language file and stylesheet checks (xmllint)
  libxml2-utils
  # encoders and gain tools the program runs
  lame flac vorbis-tools musepack-tools wavpack mp3gain vorbisgain ffmpeg
  # tests and benchmarks
  libgtest-dev libgmock-dev python3-mutagen libtag1-dev mp3val libjmac-java default-jre-headless
  libimage-exiftool-perl mediainfo shntool
  xvfb xauth
  # third-party readers the join's results are checked with (CUE sheets split again, sample counts)
  shntool cuetools mediainfo
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
