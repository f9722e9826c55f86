#!/usr/bin/env bash
# Sets everything up and runs every test, then builds and checks the Debian package
# (scripts/package.sh). In CI (CI=true), or with CORVELLA_SANITIZE=1, the
# suite then runs once more under AddressSanitizer and UndefinedBehaviorSanitizer, and each
# fuzz target runs briefly (scripts/ci-sanitize.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
# The Debian package: built, installed (in CI) or unpacked, and its corvella-dump run.
scripts/package.sh
if [ "${CI:-}" = "true" ] || [ "${CORVELLA_SANITIZE:-0}" = 1 ]; then
    scripts/ci-sanitize.sh
fi
