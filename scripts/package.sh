#!/usr/bin/env bash
# Builds the Debian package tervel-dryer from an existing build folder (it builds
# nothing itself): cmake --install into a staging tree, the packaging files of
# packaging/, dependencies from what the programs link (dpkg-shlibdeps), dpkg-deb.
#   scripts/package.sh [--build DIR] [--arch ARCH] [--out DIR] [--version VERSION]
# Defaults: build, this machine's architecture (dpkg --print-architecture), the build
# folder, the version of packaging/debian/changelog. For another architecture the build
# folder must hold that architecture's programs; STRIP names its strip
# (aarch64-linux-gnu-strip for arm64) and the architecture's libraries must be
# installed (multiarch) for dpkg-shlibdeps to find them. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)

build=build
arch=$(dpkg --print-architecture)
out=
version=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --arch) arch=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
out=${out:-$build}
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -n "$version" ] || version=$(sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' packaging/debian/changelog)
for program in TervelDryer Bootloader dryer-sim; do
  [ -x "$build/bin/$program" ] || { echo "package.sh: $build/bin/$program is missing: build first" >&2; exit 1; }
done
[ -d "$build/card/Hard Disk" ] || { echo "package.sh: no built card in $build/card" >&2; exit 1; }
# A package of one architecture never carries another's programs.
machine=$(LC_ALL=C readelf -h "$build/bin/TervelDryer" | sed -n 's/^ *Machine: *//p')
case $arch:$machine in
  amd64:*X86-64*|arm64:*AArch64*|armhf:ARM|i386:*80386*|riscv64:*RISC-V*) ;;
  *) echo "package.sh: $build/bin/TervelDryer is built for $machine, not for $arch" >&2; exit 1 ;;
esac

stage=$(mktemp -d "${TMPDIR:-/tmp}/tervel-dryer-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
root="$stage/root"
umask 022

DESTDIR="$root" cmake --install "$build" --prefix /usr > "$stage/install.log"

pkg=tervel-dryer
doc="$root/usr/share/doc/$pkg"
install -d "$root/usr/lib/$pkg" "$root/usr/lib/systemd/system" "$root/usr/lib/udev/rules.d" \
  "$root/etc/default" "$doc/examples" "$root/DEBIAN"
install -m 755 packaging/lib/start packaging/lib/stick "$root/usr/lib/$pkg/"
install -m 644 packaging/systemd/*.service "$root/usr/lib/systemd/system/"
install -m 644 packaging/udev/60-tervel-dryer.rules "$root/usr/lib/udev/rules.d/"
install -m 644 packaging/default/tervel-dryer "$root/etc/default/"
install -m 644 packaging/examples/* "$doc/examples/"
install -m 644 packaging/debian/copyright "$doc/"
install -d "$root/usr/share/man/man1"
for page in packaging/man/*.1; do
  gzip -9n < "$page" > "$root/usr/share/man/man1/$(basename "$page").gz"
  chmod 644 "$root/usr/share/man/man1/$(basename "$page").gz"
done
gzip -9n < packaging/debian/changelog > "$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"
# Debian keeps larger documents compressed.
find "$doc" -maxdepth 2 -name '*.md' -size +4k -exec gzip -9n {} \;

# Programs without their symbol tables, as Debian ships them.
strip=${STRIP:-strip}
for program in TervelDryer Bootloader dryer-sim; do
  "$strip" --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/$program"
done
# The remote view's module, loaded by the terminal with --remote.
module="$root/usr/lib/$pkg/libtervel-remote.so"
"$strip" --strip-unneeded --remove-section=.comment --remove-section=.note "$module"

# Dependencies: the shared libraries the programs link, as package names and versions.
# dpkg-shlibdeps wants a source tree around it; a minimal one will do.
mkdir -p "$stage/src/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$pkg" "$pkg" > "$stage/src/debian/control"
(cd "$stage/src" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O -e"$root/usr/bin/TervelDryer" -e"$root/usr/bin/Bootloader" \
   -e"$root/usr/bin/dryer-sim" -e"$module" 2> "$stage/shlibdeps.log") > "$stage/substvars" ||
  { cat "$stage/shlibdeps.log" >&2; exit 1; }
shlibs=$(sed -n 's/^shlibs:Depends=//p' "$stage/substvars")
# Loaded at run time, so not seen by dpkg-shlibdeps: the user and service tools of the
# maintainer scripts, and mount for the stick's helper (its other tools are essential).
depends="$shlibs, adduser, init-system-helpers (>= 1.54), mount"

install -m 644 packaging/debian/conffiles "$root/DEBIAN/"
install -m 755 packaging/debian/postinst packaging/debian/prerm packaging/debian/postrm "$root/DEBIAN/"
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  packaging/debian/control.in > "$root/DEBIAN/control"
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/md5sums"

deb="$out/${pkg}_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" > /dev/null
echo "$deb"
