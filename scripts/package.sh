#!/usr/bin/env bash
# Builds the Debian package of Corvella (CPack, DEB) from build/ into build/package/, then checks
# it: the package must list the executables, the shipped files and the desktop files, must
# install, and its corvella-dump must open an installed sample. It is installed with dpkg -i when
# this runs as root in CI (CI=true) or with PACKAGE_INSTALL=1, and no corvella package is
# installed yet; it is removed again afterwards unless PACKAGE_KEEP=1. Otherwise it is unpacked
# into a temporary folder (dpkg-deb -x) and checked there.
#   PACKAGE_CHECK=0   build the package without checking it
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-dev gives dpkg-shlibdeps, which makes the package's Depends; CPack finds ELF files with file.
scripts/install-packages.sh dpkg-dev file
# A checkout copied with its build folder brings a cache that still names the original's source
# and build folders: building and packing there would package the original's build, not this
# checkout's. Such a folder is refused before anything is built.
if [ -f build/CMakeCache.txt ]; then
    here=$(pwd -P)
    cached_source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' build/CMakeCache.txt)
    cached_build=$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' build/CMakeCache.txt)
    same_folder() { [ -n "$1" ] && [ -d "$1" ] && [ "$(cd "$1" && pwd -P)" = "$2" ]; }
    if ! same_folder "$cached_source" "$here" || ! same_folder "$cached_build" "$here/build"; then
        echo "package.sh: $here/build was configured for the checkout in ${cached_source:-an unknown folder}" \
             "(build folder ${cached_build:-unknown}), not for this one; nothing was built or packaged." \
             "Remove $here/build and run scripts/package.sh again to build this checkout." >&2
        exit 1
    fi
else
    scripts/setup.sh
fi
cmake --build build --parallel "$(nproc)"
rm -rf build/package
(cd build && cpack -G DEB -B package >/dev/null 2>&1) || (cd build && cpack -G DEB -B package)
deb=$(ls build/package/corvella_*.deb)
echo "Package: $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb -f "$deb" Package Version Architecture Depends

[ "${PACKAGE_CHECK:-1}" = 0 ] && exit 0

listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for wanted in ./usr/bin/Corvella ./usr/bin/corvella-dump \
        ./usr/share/corvella/Setting/rm_groups.txt ./usr/share/corvella/Setting/Form_Main_trn.ini \
        ./usr/share/corvella/help/index.html ./usr/share/corvella/samples/sample-cp1251.iso \
        ./usr/share/applications/corvella.desktop ./usr/share/icons/hicolor/scalable/apps/corvella.svg \
        ./usr/share/mime/packages/corvella.xml; do
    grep -qxF "$wanted" <<<"$listing" || { echo "package.sh: $wanted is missing from the package" >&2; exit 1; }
done
grep -q '^Depends:.*libqt6widgets6' < <(dpkg-deb -f "$deb") \
    || { echo "package.sh: the package does not depend on the Qt libraries" >&2; exit 1; }

install=0
if [ "$(id -u)" -eq 0 ] && { [ "${CI:-}" = "true" ] || [ "${PACKAGE_INSTALL:-0}" = 1 ]; } \
        && ! dpkg-query -W -f='${Status}' corvella 2>/dev/null | grep -q "install ok installed"; then
    install=1
fi
if [ "$install" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive dpkg -i "$deb" >/dev/null
    root=
    dump=/usr/bin/corvella-dump
else
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$deb" "$root"
    dump=$root/usr/bin/corvella-dump
fi
sample=$root/usr/share/corvella/samples/sample-cp1251.iso
summary=$("$dump" --summary "$sample")
echo "$dump --summary $sample:"
grep '"type":"counter"' <<<"$summary"
# The installed dump finds the installed reference lists: the sample's first record shows its
# fields with their RUSMARC names.
grep -q '"counter","text":"Кол-во записей = 12"' <<<"$summary" \
    || { echo "package.sh: the installed corvella-dump did not open the sample's twelve records" >&2; exit 1; }
grep -q 'Идентификатор записи' <<<"$summary" \
    || { echo "package.sh: the installed corvella-dump did not name the fields from the installed lists" >&2; exit 1; }
if [ "$install" = 1 ] && [ "${PACKAGE_KEEP:-0}" != 1 ]; then
    dpkg -r corvella >/dev/null
fi
echo "package.sh: the package $([ "$install" = 1 ] && echo installs || echo unpacks) and its corvella-dump opens an installed sample"
