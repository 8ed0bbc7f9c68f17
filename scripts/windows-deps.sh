#!/usr/bin/env bash
# Prepares the Windows cross build on Debian 12:
#  1. installs MinGW-w64 (posix threads), its zlib, Wine and the tools to unpack source packages;
#  2. enables Debian's source repositories when they are not enabled;
#  3. cross-builds, as static libraries, the libraries Debian has no Windows build of, from
#     Debian's own source packages: SDL2 (libsdl2), libsodium, ENet (enet) and minizip (zlib's
#     contrib/minizip); the header-only libraries (nlohmann-json, stb) are copied from the Linux
#     packages. When this release's ENet source files cannot be had from the mirror, the upstream
#     tarball of the next release's ENet source package is used instead, fetched by the checksum
#     that release's signed source index lists. Without ENet the script fails: a Windows launcher
#     without its loopback listener could not sign in.
# The result is a prefix in a cache folder outside the checkout, named by a hash of the source
# package versions, the compiler and this recipe, and built again only when one of them changes.
# Prints the prefix on standard output (everything else goes to standard error) and points the
# "current" link of the cache folder at it.
#
# Environment: BRICKWALD_WINDOWS_DEPS_CACHE (default ${XDG_CACHE_HOME:-$HOME/.cache}/
# brickwald-windows-deps), BRICKWALD_JOBS (parallel compile jobs, default 2).
set -euo pipefail
. "$(dirname "$0")/lib/fail-loudly.sh"

here=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${BRICKWALD_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brickwald-windows-deps}
jobs=${BRICKWALD_JOBS:-2}
triple=x86_64-w64-mingw32
cc=$triple-gcc-posix
ar=$triple-ar
# Raise when the build steps below change, so that caches built the old way are not used.
recipe=3
# Source packages built here, by their Debian source package names.
sources=(libsdl2 libsodium enet zlib)

log() { echo "windows-deps.sh: $*" >&2; }
quiet() { nice -n 10 "$@" >&2; }

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { log "run as root or install sudo to install packages"; exit 1; }
  sudo=(sudo)
fi
apt_get() {
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# --- 1. Packages ---------------------------------------------------------------------------------
packages=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 wine xvfb xdotool x11-apps netpbm curl zip
  dpkg-dev make autoconf automake libtool cmake ninja-build pkg-config xz-utils
  nlohmann-json3-dev libstb-dev googletest
)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  step "installing ${missing[*]}"
  apt_get update -qq >&2
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# --- 2. Source repositories ----------------------------------------------------------------------
# Adds a deb-src entry for every enabled "deb" entry of this Debian release that has none, in two
# files of our own (scripts/apt-deb-src.sh works out which): one-line entries in
# brickwald-deb-src.list, deb822 stanzas in brickwald-deb-src.sources. The system's own files are
# left as they are.
own_list=/etc/apt/sources.list.d/brickwald-deb-src.list
own_sources=/etc/apt/sources.list.d/brickwald-deb-src.sources
enable_deb_src() {
  local files=() file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
              /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Ours are written again from the others.
    case $file in "$own_list" | "$own_sources") continue ;; esac
    files+=("$file")
  done
  local lines="" stanzas=""
  if [ ${#files[@]} -gt 0 ]; then
    lines=$("$here/scripts/apt-deb-src.sh" list "${files[@]}")
    stanzas=$("$here/scripts/apt-deb-src.sh" sources "${files[@]}")
  fi
  if [ -z "$lines" ] && [ -z "$stanzas" ]; then
    log "no deb-src entry to add: apt's sources (${files[*]:-none}) have no enabled deb entry" \
        "for $(. /etc/os-release && echo "${VERSION_CODENAME:-this release}") without one"
    return 0
  fi
  local target content
  for target in "$own_list" "$own_sources"; do
    if [ "$target" = "$own_list" ]; then content=$lines; else content=$stanzas; fi
    if [ -z "$content" ]; then
      "${sudo[@]}" rm -f "$target"
      continue
    fi
    log "adding deb-src entries in $target"
    printf '# Source packages for the Windows build of Brickwald (scripts/windows-deps.sh).\n%s\n' \
      "$content" | "${sudo[@]}" tee "$target.new" >/dev/null
    "${sudo[@]}" mv "$target.new" "$target"
  done
}

# The .dsc file name that "apt-get source" would fetch, e.g. libsodium_1.0.18-1.dsc; nothing
# when apt offers no source package of that name.
dsc_of() {
  { apt-get source --print-uris -qq "$1" 2>/dev/null || true; } |
    awk '$2 ~ /\.dsc$/ { print $2; exit }'
}

step "finding Debian's source packages"
if [ -z "$(dsc_of libsodium)" ]; then
  step "enabling Debian's source repositories"
  enable_deb_src
  apt_get update -qq >&2
  step "finding Debian's source packages"
fi
dscs=()
for s in "${sources[@]}"; do
  d=$(dsc_of "$s")
  if [ -z "$d" ]; then
    log "no source package $s (are deb-src entries enabled in /etc/apt/sources.list.d?); apt says:"
    apt-get source --print-uris -qq "$s" >&2 || true
    exit 1
  fi
  dscs+=("$d")
done

# --- 3. The prefix -------------------------------------------------------------------------------
header_versions=$(dpkg-query -W -f='${Package} ${Version}\n' nlohmann-json3-dev libstb-dev \
                  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev)
key=$(printf 'recipe %s\n%s\n%s\n' "$recipe" "${dscs[*]}" "$header_versions")
hash=$(printf '%s' "$key" | sha256sum | cut -c1-16)
prefix=$cache_root/$hash
stamp=$prefix/brickwald-deps.stamp

# A stamp with a note after the key is an older build that went on without a library (ENet):
# the libraries it lacks are built into it now.
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  ln -sfn "$hash" "$cache_root/current"
  echo "$prefix"
  exit 0
fi
rm -f "$stamp"

step "building the Windows libraries into $prefix"
log "sources offered: ${dscs[*]}"
# A build that was cut short goes on with the first library it did not finish.
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
work=$(mktemp -d "$cache_root/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The libraries keep no trace of the temporary folder they were built in (assertion texts name
# their source files), so anyone who builds them again gets the same bytes into the launcher.
map=-ffile-prefix-map=$work=/brickwald-deps

# The exit status of a build whose source package could not be fetched.
no_source=3

# Unpacks a source package (Debian's patches applied) into its own folder and prints the folder;
# the version apt offers first, then the older ones the source index still lists, for mirrors
# that lack the newest files. The version used goes to versions.txt in the prefix.
fetch() {
  local name=$1 version versions
  versions=$(apt-cache showsrc --only-source "$name" | awk '/^Version:/ { print $2 }' |
             sort -u -V -r)
  mkdir -p "$work/src-$name"
  for version in "" $versions; do
    if (cd "$work/src-$name" &&
        apt-get source -qq "$name${version:+=$version}" >"$work/$name.fetch.log" 2>&1); then
      local dir
      dir=$(find "$work/src-$name" -mindepth 1 -maxdepth 1 -type d | head -n 1)
      if [ -n "$dir" ]; then
        echo "$name ${version:-$(basename "$dir")}" >>"$prefix/versions.txt"
        echo "$dir"
        return 0
      fi
    fi
    log "could not fetch the source of $name${version:+ $version}:"
    grep -E '^E:' "$work/$name.fetch.log" >&2 || true
    rm -rf "${work:?}/src-$name"/*
  done
  return 1
}

# Writes a pkg-config file for a library built here (name, Debian package whose version it
# carries, libraries, extra compiler flags).
write_pc() {
  cat >"$prefix/lib/pkgconfig/$1.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $1
Description: $1 cross-built for Windows from Debian's source package
Version: $(dpkg-query -W -f='${Version}' "$2" 2>/dev/null || echo 0)
Libs: -L\${libdir} $3
Cflags: -I\${includedir} $4
PC
}

# SDL2 with CMake, static only, without its tests and with only what the launcher uses: video
# (the window, its events, clipboard and message boxes), the renderers (Direct3D, OpenGL, OpenGL
# ES and software, as --renderer offers them), timers, threads and the loading of system
# libraries. Audio, input devices, power, locale, file system paths, URL opening, Vulkan surfaces
# and the offscreen and dummy video drivers are left out.
build_sdl2() {
  local src
  src=$(fetch libsdl2) || exit $no_source
  quiet cmake -S "$src" -B "$work/sdl2-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DBRICKWALD_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$map" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_TESTS=OFF -DSDL_HIDAPI=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF \
    -DSDL_AUDIO=OFF -DSDL_WASAPI=OFF -DSDL_XINPUT=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF \
    -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_VULKAN=OFF -DSDL_OFFSCREEN=OFF -DSDL_DUMMYVIDEO=OFF
  quiet cmake --build "$work/sdl2-build" -j "$jobs"
  quiet cmake --install "$work/sdl2-build"
}

# libsodium with its configure script (made by its autogen.sh: the source package has none).
build_sodium() {
  local src
  src=$(fetch libsodium) || exit $no_source
  [ -x "$src/configure" ] || (cd "$src" && quiet ./autogen.sh -s)
  mkdir -p "$work/sodium-build"
  (cd "$work/sodium-build" &&
    quiet "$src/configure" --host=$triple --prefix="$prefix" CC=$cc CFLAGS="-O2 $map" \
      --disable-shared --enable-static --disable-ssp --disable-dependency-tracking &&
    quiet make -j "$jobs" && quiet make install)
}

# The release whose ENet source package stands in when this release's files are missing from the
# mirror (bookworm's enet 1.3.17 files answer 404 on some mirrors), and its archive.
enet_fallback_release=trixie
enet_fallback_mirror=http://deb.debian.org/debian

# Fetches the upstream tarball of the fallback release's ENet source package into its own folder
# and prints the unpacked folder. apt reads that release's source index into a private state
# folder (the system's sources and lists are left alone) and checks the index's signature with
# the system's archive keyring; apt-helper then downloads the tarball and refuses it unless its
# SHA-256 is the one the signed index lists. Only the upstream tarball is used: ENet needs none
# of the packaging's patches to build its Winsock layer.
fetch_enet_fallback() {
  local state=$work/apt-$enet_fallback_release line url name sum
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$work/src-enet-fallback"
  echo "deb-src $enet_fallback_mirror $enet_fallback_release main" >"$state/sources.list"
  local options=(-o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts=/nonexistent
                 -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache"
                 -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
                 -o APT::Sandbox::User="$(id -un)")
  if ! apt-get "${options[@]}" update -qq >"$work/enet-fallback.log" 2>&1; then
    log "could not read the signed source index of $enet_fallback_release:"
    grep -E '^(E|W):' "$work/enet-fallback.log" >&2 || true
    return 1
  fi
  # Lines of the form 'URL' NAME SIZE SHA256:HEX; the upstream tarball is the .orig.tar.* one.
  line=$(apt-get "${options[@]}" source --print-uris -qq enet 2>>"$work/enet-fallback.log" |
         awk '$2 ~ /\.orig\.tar\.[a-z0-9]+$/ && $4 ~ /^SHA256:[0-9a-f]+$/ { print; exit }')
  if [ -z "$line" ]; then
    log "the source index of $enet_fallback_release lists no ENet upstream tarball with a SHA-256"
    return 1
  fi
  read -r url name _ sum <<<"$line"
  url=${url//\'/}
  if ! /usr/lib/apt/apt-helper download-file "$url" "$work/src-enet-fallback/$name" "$sum" \
       >>"$work/enet-fallback.log" 2>&1; then
    log "could not fetch $url with the listed $sum:"
    grep -E '^(E|W):' "$work/enet-fallback.log" >&2 || true
    return 1
  fi
  tar -xf "$work/src-enet-fallback/$name" -C "$work/src-enet-fallback"
  local dir
  dir=$(find "$work/src-enet-fallback" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$dir" ] && [ -f "$dir/include/enet/enet.h" ] || { log "$name holds no ENet sources"; return 1; }
  echo "enet $name ($enet_fallback_release, $sum)" >>"$prefix/versions.txt"
  echo "$dir"
}

# ENet: the portable files and its Winsock layer (win32.c), compiled directly.
build_enet() {
  local src f
  if ! src=$(fetch enet); then
    log "trying the ENet source package of $enet_fallback_release"
    src=$(fetch_enet_fallback) || exit $no_source
  fi
  mkdir -p "$work/enet-build" "$prefix/include/enet"
  for f in callbacks compress host list packet peer protocol win32; do
    quiet $cc -O2 "$map" -I"$src/include" -c "$src/$f.c" -o "$work/enet-build/$f.o"
  done
  $ar rcs "$prefix/lib/libenet.a" "$work"/enet-build/*.o
  cp "$src"/include/enet/*.h "$prefix/include/enet/"
  write_pc libenet libenet-dev "-lenet -lws2_32 -lwinmm" ""
}

# minizip from zlib's contrib folder, against libz-mingw-w64-dev's static zlib. iowin32.c holds
# the file functions that take UTF-16 names.
build_minizip() {
  local src f
  src=$(fetch zlib) || exit $no_source
  src=$src/contrib/minizip
  mkdir -p "$work/minizip-build" "$prefix/include/minizip"
  for f in ioapi unzip zip mztools iowin32; do
    quiet $cc -O2 "$map" -c "$src/$f.c" -o "$work/minizip-build/$f.o"
  done
  $ar rcs "$prefix/lib/libminizip.a" "$work"/minizip-build/*.o
  cp "$src"/{ioapi,unzip,zip,mztools,iowin32,crypt}.h "$prefix/include/minizip/"
  write_pc minizip libminizip-dev "-lminizip -l:libz.a" "-I\${includedir}/minizip"
}

# Header-only libraries from the Linux packages.
build_headers() {
  cp -r /usr/include/nlohmann /usr/include/stb "$prefix/include/"
  local config
  config=$(dpkg-query -L nlohmann-json3-dev | grep -E '/nlohmann_jsonConfig\.cmake$' | head -n 1)
  mkdir -p "$prefix/share/cmake"
  cp -r "$(dirname "$config")" "$prefix/share/cmake/"
}

# Every library is required; one that does not build stops the script, and the libraries built
# so far are kept for the next run. The libraries do not depend on each other, so they are
# fetched and built at the same time: their downloads, configure scripts and single-threaded
# steps overlap. Each one's output goes to its own log, shown when it fails.
pids=() libs=()
for lib in headers sdl2 sodium minizip enet; do
  [ -f "$prefix/.built-$lib" ] && continue
  step "building $lib for Windows"
  # Each build runs in a subshell of its own, started in the background and waited for: called
  # as a condition ("if build_x", "build_x && ...") it would run with -e and the ERR trap off and
  # go on after a failing command. It ends with $no_source when the source package could not be
  # fetched.
  (
    fail_loudly_step="building $lib for Windows"
    build_$lib
    touch "$prefix/.built-$lib"
  ) 2>"$work/$lib.log" &
  pids+=($!) libs+=("$lib")
done
failed=0
for i in "${!pids[@]}"; do
  lib=${libs[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  [ $status = 0 ] && continue
  failed=1
  if [ "$lib" = enet ] && [ $status = $no_source ]; then
    cat "$work/$lib.log" >&2
    log "ENet's source could be fetched neither from $(. /etc/os-release && echo "$VERSION_CODENAME")" \
        "nor from $enet_fallback_release (see above); without it the Windows launcher would have no" \
        "loopback listener and could not sign in, so the Windows build stops here"
  else
    tail -n 60 "$work/$lib.log" >&2
    log "building $lib failed (the end of its output is above)"
  fi
done
[ $failed = 0 ] || exit 1
log "built: ${libs[*]:-nothing}"

printf '%s' "$key" >"$stamp"
ln -sfn "$hash" "$cache_root/current"
# Older builds are no longer used.
for old in "$cache_root"/*; do
  case "$(basename "$old")" in "$hash" | current | work.*) ;; *) rm -rf "$old" ;; esac
done
log "done"
echo "$prefix"
