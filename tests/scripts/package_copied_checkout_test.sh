#!/usr/bin/env bash
# A checkout copied with its build folder: scripts/package.sh must refuse the build folder
# configured for the original, and build or package nothing, instead of packaging the
# original's build and saying it succeeded.
#   package_copied_checkout_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
copy=$(mktemp -d)
original=$(mktemp -d)
trap 'rm -rf "$copy" "$original"' EXIT
mkdir -p "$copy/scripts" "$copy/build" "$original/build"
cp "$source_dir/scripts/package.sh" "$copy/scripts/"
# Nothing is installed by the test: the refusal comes before anything that needs a package.
printf '#!/usr/bin/env bash\nexit 0\n' >"$copy/scripts/install-packages.sh"
chmod +x "$copy/scripts/package.sh" "$copy/scripts/install-packages.sh"
printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\nCMAKE_CACHEFILE_DIR:INTERNAL=%s/build\n' "$original" "$original" \
    >"$copy/build/CMakeCache.txt"

status=0
errors=$("$copy/scripts/package.sh" 2>&1 >/dev/null) || status=$?
if [ "$status" -ne 1 ]; then
    echo "FAIL: package.sh exited $status in a copied checkout, not 1" >&2
    exit 1
fi
case "$errors" in
*"configured for the checkout in $original"*"nothing was built or packaged"*) ;;
*) echo "FAIL: package.sh did not name the original checkout: $errors" >&2; exit 1 ;;
esac
if [ -e "$copy/build/package" ]; then
    echo "FAIL: package.sh made a package folder in the copied checkout" >&2
    exit 1
fi
echo "package.sh refused the copied checkout's build folder"
