#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. The last line is CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The tag and stream readers and the frame checker meet untrusted bytes: their tests run again
# under ASan and UBSan.
cmake -S . -B build-asan -G Ninja -DSW_SANITIZE=ON -DSW_BUILD_GUI=OFF -DSW_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan --parallel "$(nproc)" --target tags_tests audiofile_tests m4a_tests wma_tests analyser_tests vorbis_tests wave_tests streams_tests properties_tests mp3copy_tests
(cd build-asan && ctest --output-on-failure -L sanitize --parallel "$(nproc)" --timeout 900)
# Every fuzz target, a few seconds each from its committed seeds.
bash scripts/fuzz.sh
# A warning fails the build.
bash scripts/build.sh -DSW_WERROR=ON
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
