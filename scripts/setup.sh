#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (when missing), then configures and builds a
# Release build into build/. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

# qt6-translations-l10n gives Qt's own dialogs their Russian texts in the Russian interface.
# fonts-freefont-ttf draws the signs of control characters (U+2400 to U+2421) that the tree,
# the grid and the file text show and DejaVu lacks.
scripts/install-packages.sh cmake ninja-build g++ qt6-base-dev qt6-translations-l10n libgtest-dev fonts-dejavu-core fonts-freefont-ttf xvfb xauth fp-utils yaz libyaz-dev libxml2-utils

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVELLA_WERROR="$werror" >/dev/null
cmake --build build --parallel "$(nproc)"
