#!/usr/bin/env bash
# Makes the Debian package from the fresh build the FreshBuildDeploysData test left behind, unpacks it
# into a throwaway root and checks it as a user and the distribution would: the installed program
# prints its version and renders without a display, and the desktop entry, the AppStream metainfo
# and lintian find no error. Exits 77 (skipped) where dpkg is missing.
# Arguments: KEY (names the fresh build's folder), the project's version.
set -euo pipefail
key=$1
version=$2
temp=${TMPDIR:-/tmp}
[[ -d "$temp" ]] || temp=/tmp
build="$temp/shadeforge-fresh-build-$key"
work="$temp/shadeforge-package-$key"
command -v dpkg-deb >/dev/null || { echo "no dpkg-deb: skipped"; exit 77; }
[[ -x "$build/shadeforge" ]] || { echo "no fresh build at $build"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
cleanup() {
    local status=$?
    if [[ $status -eq 0 ]]; then
        rm -rf "$work" "$build"
    else
        echo "the folders $work and $build are kept for a look"
    fi
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; exit 1; }

# The fresh build made the program only; cpack installs what the other targets (the manual page, the
# change log) make without building them.
cmake --build "$build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "building the rest"; }
(cd "$build" && cpack -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/shadeforge_"$version"_*.deb)
echo "package: $deb"

# The libraries come from dpkg-shlibdeps, the Qt plugins by name.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6gui6 libepoxy0 libavcodec qt6-qpa-plugins; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/shadeforge usr/share/shadeforge/data/glslData.dat usr/share/shadeforge/lang/english.lang \
            usr/share/applications/shadeforge.desktop usr/share/mime/packages/shadeforge.xml \
            usr/share/icons/hicolor/scalable/apps/shadeforge.svg usr/share/icons/hicolor/48x48/apps/shadeforge.png \
            usr/share/metainfo/io.github.shadeforge.Shadeforge.metainfo.xml usr/share/man/man1/shadeforge.1.gz \
            usr/share/doc/shadeforge/copyright usr/share/doc/shadeforge/changelog.gz; do
    [[ -f "$root/$file" ]] || fail "the package lacks /$file"
done

# The installed program, run from the unpacked tree with no display.
printed=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" "$root/usr/bin/shadeforge" --version)
[[ "$printed" == "shadeforge $version"* ]] || fail "--version printed '$printed'"
cat >"$work/red.frag" <<'GLSL'
void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
GLSL
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" "$root/usr/bin/shadeforge" render "$work/red.frag" --size 32x16 \
    --output "$work/red.png" || fail "the installed program could not render"
[[ "$(head -c 8 "$work/red.png" | od -An -tx1 | tr -d ' \n')" == "89504e470d0a1a0a" ]] || fail "no PNG written"
[[ "$(zcat "$root/usr/share/man/man1/shadeforge.1.gz")" == *"render"* ]] || fail "the manual page lacks the render command"

desktop-file-validate "$root/usr/share/applications/shadeforge.desktop" || fail "desktop-file-validate"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.shadeforge.Shadeforge.metainfo.xml" ||
        fail "appstreamcli validate"
fi
if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
    cat "$work/lintian.log"
    ! grep -q '^E: ' "$work/lintian.log" || fail "lintian reports errors"
fi
echo "the package works"
