#!/usr/bin/env bash
# Cross build for the panels' ARM processors:
#   scripts/cross.sh arm64|armhf [--package] [targets...]
#
# Installs what the cross build needs from Debian's own packages (as root; otherwise it
# prints the one apt-get line to run and stops), then builds the three programs and
# the tests in build-ARCH with cmake/toolchain-ARCH.cmake. ctest in that folder runs
# the tests under qemu-user-static. Given targets, only those are built. --package
# then builds the Debian package of the architecture with scripts/package.sh.
#
# The target's libraries are Debian's own arm64 (armhf) packages, taken from the archive
# through multiarch (dpkg --add-architecture gives apt their lists) but unpacked into a
# sysroot of the build (build-cross/ARCH/sysroot) instead of being installed beside
# the host's: they are Multi-Arch: same, so installed they would have to be the very
# version of each amd64 twin, and a machine whose amd64 packages are older than the
# archive's (most are: libc6, libssl3, mesa, ...) would have to upgrade them first. The
# host gets only the cross compiler and the emulator, which change none of its packages.
#
# Environment: JOBS (default: number of processors), CROSS_FLAGS (compile flags,
# default -O2 -DNDEBUG), CROSS_CMAKE_ARGS (more configure arguments), UNITY (ON).
set -uo pipefail
cd "$(dirname "$0")/.."

arch=${1:-}
case "$arch" in
  arm64) triplet=aarch64-linux-gnu; qemu=qemu-aarch64-static ;;
  armhf) triplet=arm-linux-gnueabihf; qemu=qemu-arm-static ;;
  *) echo "usage: scripts/cross.sh arm64|armhf [--package] [targets...]" >&2; exit 2 ;;
esac
shift
package=0
if [ "${1:-}" = --package ]; then
  package=1
  shift
fi
targets=("$@")

host_packages=(crossbuild-essential-"$arch" qemu-user-static pkg-config qt6-base-dev-tools)
target_packages=(qt6-base-dev qt6-httpserver-dev qt6-websockets-dev libqrencode-dev
                 libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev zlib1g-dev libsystemd-dev libmosquitto-dev)

die() { echo "cross.sh: $*" >&2; exit 1; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'; }

# apt-get waits for a lock another apt holds instead of failing at once.
apt_opts=(-o DPkg::Lock::Timeout=900 -o Acquire::Retries=3)

missing=()
for p in "${host_packages[@]}"; do installed "$p" || missing+=("$p"); done
need_arch=0
dpkg --print-foreign-architectures | grep -qx "$arch" || need_arch=1
if [ ${#missing[@]} -gt 0 ] || [ $need_arch -eq 1 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing for the $arch cross build. As root, run:" >&2
    [ $need_arch -eq 1 ] && echo "  sudo dpkg --add-architecture $arch && sudo apt-get update" >&2
    [ ${#missing[@]} -gt 0 ] && echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [ $need_arch -eq 1 ]; then
    dpkg --add-architecture "$arch" || die "dpkg --add-architecture $arch failed"
    apt-get "${apt_opts[@]}" update -q || die "apt-get update failed"
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing for the $arch cross build: ${missing[*]}"
    apt-get "${apt_opts[@]}" install -y -q --no-install-recommends "${missing[@]}" ||
      die "apt-get could not install ${missing[*]}"
  fi
fi
command -v "$qemu" > /dev/null ||
  die "$qemu not found: install the Debian package qemu-user-static"
command -v "$triplet-g++" > /dev/null ||
  die "$triplet-g++ not found: install the Debian package crossbuild-essential-$arch"

# The sysroot: the target packages and everything they depend on, resolved by apt as
# for an empty $arch system, downloaded into a folder of ours and unpacked there. No
# dpkg lock is taken and the host's package state is not touched.
cross_dir=$(pwd)/build-cross/$arch
sysroot=$cross_dir/sysroot
debs=$cross_dir/debs
apt_sysroot=(-o "APT::Architecture=$arch" -o "APT::Architectures=$arch"
             -o "Dir::State::status=$sysroot/var/lib/dpkg/status"
             -o "Dir::Cache::archives=$debs" -o Debug::NoLocking=1
             -o APT::Sandbox::User=root -o Acquire::Retries=3)
want=$(printf '%s\n' "${target_packages[@]}" libc6-dev libstdc++-12-dev | sort)
fetch() {
  # shellcheck disable=SC2086
  apt-get "${apt_sysroot[@]}" install -d -y -q --no-install-recommends $want > "$cross_dir/apt.log" 2>&1
}
if [ "$(cat "$cross_dir/packages" 2>/dev/null)" != "$want" ] || [ ! -f "$cross_dir/unpacked" ]; then
  echo "Fetching the $arch sysroot packages into $debs"
  # Laid out anew, so that no file of an older version stays behind.
  rm -rf "$sysroot" "$cross_dir/admin" "$cross_dir/unpacked"
  rm -f "$debs"/*.deb
  mkdir -p "$sysroot/var/lib/dpkg" "$debs/partial"
  : > "$sysroot/var/lib/dpkg/status"
  if ! fetch; then
    # Lists older than the archive name files it no longer has: as root, renew them once.
    if [ "$(id -u)" -eq 0 ]; then
      apt-get "${apt_opts[@]}" update -q > "$cross_dir/apt-update.log" 2>&1 || cat "$cross_dir/apt-update.log" >&2
    fi
    if [ "$(id -u)" -ne 0 ] || ! fetch; then
      cat "$cross_dir/apt.log" >&2
      die "the $arch packages cannot be fetched (apt's answer above)"
    fi
  fi
  ls "$debs"/*_"$arch".deb > /dev/null 2>&1 || die "apt fetched no $arch packages (see $cross_dir/apt.log)"
  for d in "$debs"/*.deb; do
    dpkg-deb -x "$d" "$sysroot" || die "could not unpack $d"
  done
  # Links that point at absolute paths would leave the sysroot: make them relative.
  while IFS= read -r link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
  done < <(find "$sysroot" -type l -lname '/*')
  # Unpacking runs no maintainer scripts. fontconfig-config's sets Debian's default
  # hinting and bitmap choice; without them the texts are drawn with other hinting.
  for conf in 10-hinting-slight.conf 70-no-bitmaps.conf; do
    [ -e "$sysroot/usr/share/fontconfig/conf.avail/$conf" ] &&
      ln -sfn "../../../usr/share/fontconfig/conf.avail/$conf" "$sysroot/etc/fonts/conf.d/$conf"
  done
  echo "$want" > "$cross_dir/packages"
  touch "$cross_dir/unpacked"
fi

# A dpkg database of the sysroot, for dpkg-shlibdeps when the package is built: which
# package holds which file (by its path in the sysroot) and each one's symbols and
# shlibs files.
package_admindir() {
  local admin=$cross_dir/admin deb name ma control
  [ -f "$admin/status" ] && return 0
  rm -rf "$admin.new" && mkdir -p "$admin.new/info" "$admin.new/updates"
  printf 'amd64\n%s\n' "$arch" > "$admin.new/arch"
  control=$(mktemp -d)
  for deb in "$debs"/*.deb; do
    name=$(dpkg-deb -f "$deb" Package)
    ma=$(dpkg-deb -f "$deb" Multi-Arch)
    [ "$ma" = same ] && name="$name:$(dpkg-deb -f "$deb" Architecture)"
    { dpkg-deb -f "$deb" | sed '/^Package:/a Status: install ok installed'; echo; } >> "$admin.new/status"
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's#^\.##' -e 's#/$##' -e '/^$/d' -e "s#^#$sysroot#" \
      > "$admin.new/info/$name.list"
    rm -rf "${control:?}"/* && dpkg-deb -e "$deb" "$control"
    for f in symbols shlibs; do
      [ -f "$control/$f" ] && cp "$control/$f" "$admin.new/info/$name.$f"
    done
  done
  rm -rf "$control"
  echo 1 > "$admin.new/info/format"
  touch "$admin.new/available"
  mv "$admin.new" "$admin"
}

JOBS=${JOBS:-$(nproc)}
flags=${CROSS_FLAGS:--O2 -DNDEBUG}
dir=build-$arch
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime${CCACHE_SLOPPINESS:+,$CCACHE_SLOPPINESS}"
fi
mkdir -p "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$arch.cmake" \
  "-DCROSS_SYSROOT=$sysroot" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" -DCMAKE_UNITY_BUILD="${UNITY:-ON}" \
  "${launcher[@]}" ${CROSS_CMAKE_ARGS:-} > "$dir/configure.log" 2>&1 ||
  { cat "$dir/configure.log"; die "configure failed"; }
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$dir" -j"$JOBS" --target "${targets[@]}" || die "build failed"
else
  cmake --build "$dir" -j"$JOBS" || die "build failed"
fi
echo "Built in $dir; run the tests with: QT_QPA_PLATFORM=offscreen ctest --test-dir $dir"

if [ $package -eq 1 ]; then
  [ -x scripts/package.sh ] || die "no scripts/package.sh to build the package with"
  package_admindir
  # dpkg-shlibdeps finds the sysroot's libraries through LD_LIBRARY_PATH and their
  # packages, symbols and shlibs in the sysroot's database.
  DPKG_ADMINDIR=$cross_dir/admin \
  LD_LIBRARY_PATH="$sysroot/usr/lib/$triplet:$sysroot/lib/$triplet" \
  STRIP=$triplet-strip scripts/package.sh --build "$dir" --arch "$arch" || die "the $arch package failed"
fi
