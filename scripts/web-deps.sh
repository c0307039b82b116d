#!/usr/bin/env bash
# Builds the libraries the browser build of the game links, for WebAssembly with emscripten, from
# Debian 12's source packages at pinned versions, and prints the folder they are installed in (an
# install prefix with include/, lib/ and the CMake package files) on the last line of its output.
#
#   scripts/web-deps.sh            build what is missing, print the prefix
#   scripts/web-deps.sh --prefix   print the prefix the current recipe builds into, build nothing
#
# The result is cached outside the build tree, in ${SORVANE_WEB_DEPS:-~/.cache/sorvane-web-deps}/<hash>,
# where the hash covers this recipe and the compiler; a second run finds it and returns at once.
# Sources come through a private apt configuration (its own source list with deb-src lines for the
# machine's own Debian mirrors and suites, its own lists and cache folders), so the system's apt
# state is not touched. Nothing is downloaded from anywhere else: emscripten's ports are not used.
#
# What the browser needs and how it is built:
#   SDL2         video (canvas, WebGL), events, audio, timers; no joystick, haptics or sensors
#   freetype     for SDL2_ttf; without zlib, bzip2, PNG, harfbuzz and brotli (the fonts are plain TTF)
#   SDL2_ttf     without harfbuzz (Hangul syllables are precomposed; no shaping is needed)
#   SDL2_image   PNG through its built-in stb_image and SVG through its built-in nanosvg (no libpng,
#                no zlib)
#   SDL2_mixer   WAV and OGG through its built-in stb_vorbis (no libogg or libvorbis)
#   pugixml      compiled library
#   nlohmann-json headers and CMake package, from its source package
#   utfcpp       headers: taken from the installed libutfcpp-dev of the pinned version (architecture-
#                independent headers; its source package is not always on the mirror)
#
# Environment: SORVANE_WEB_DEPS (cache root), SORVANE_WEB_JOBS (parallel jobs, default: all cores).
set -euo pipefail


# Debian 12 source packages and the versions built.
PINS=(
  "libsdl2 2.26.5+dfsg-1"
  "freetype 2.12.1+dfsg-5+deb12u4"
  "libsdl2-ttf 2.20.1+dfsg-2"
  "libsdl2-image 2.6.3+dfsg-1"
  "libsdl2-mixer 2.6.2+dfsg-2"
  "pugixml 1.13-0.2"
  "nlohmann-json3 3.11.2-2"
)
UTFCPP_PACKAGE="libutfcpp-dev"
UTFCPP_VERSION="3.2.3-1"

root="${SORVANE_WEB_DEPS:-$HOME/.cache/sorvane-web-deps}"
jobs="${SORVANE_WEB_JOBS:-$(nproc)}"
export NODE_PATH=/usr/share/nodejs

log() { echo "web-deps: $*" >&2; }
die() { log "$*"; exit 1; }

# ---- the compiler -------------------------------------------------------------------------------
ensure_emscripten() {
  if command -v emcc >/dev/null && command -v emcmake >/dev/null; then return; fi
  log "installing emscripten (Debian package)"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends emscripten dpkg-dev
}

recipe_hash() {
  { cat "$0"; emcc --version 2>/dev/null | head -1; } | sha256sum | cut -c1-16
}

# ---- sources ------------------------------------------------------------------------------------
apt_dir="$root/apt"
apt_opts() {
  echo "-o Dir::Etc::sourcelist=$apt_dir/sources.list -o Dir::Etc::sourceparts=$apt_dir/sources.list.d" \
       "-o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache" \
       "-o APT::Sandbox::User=$(id -un) -o Debug::NoLocking=1"
}

# deb-src lines for every Debian source the machine installs binaries from (one-line lists and
# deb822 .sources files alike), keeping their keyrings.
write_source_lists() {
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >>"$apt_dir/sources.list"
  done
  rm -f "$apt_dir/sources.list.d/"*.sources
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Stanzas whose Types include deb become deb-src stanzas; others are dropped.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t\n]|$)/ {
           gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" \
      >"$apt_dir/sources.list.d/$(basename "$f")"
  done
  grep -qs . "$apt_dir/sources.list" "$apt_dir/sources.list.d/"*.sources ||
    die "no Debian package sources found in /etc/apt to take deb-src lines from"
}

fetch_sources() {
  local wanted=() p v missing=0
  mkdir -p "$root/sources"
  for pin in "${PINS[@]}"; do
    read -r p v <<<"$pin"
    ls "$root/sources/${p}_${v#*:}.dsc" >/dev/null 2>&1 || { missing=1; wanted+=("$p=$v"); }
  done
  [ "$missing" = 0 ] && return
  write_source_lists
  log "fetching Debian source packages: ${wanted[*]}"
  # shellcheck disable=SC2046
  apt-get $(apt_opts) update -qq >&2 || die "apt-get update with the private source list failed"
  (cd "$root/sources" && apt-get $(apt_opts) source --download-only "${wanted[@]}" >&2) || {
    for w in "${wanted[@]}"; do
      log "available versions of ${w%%=*}: $(apt-cache $(apt_opts) showsrc "${w%%=*}" 2>/dev/null |
        sed -n 's/^Version: //p' | tr '\n' ' ')"
    done
    die "could not fetch the pinned sources (a version no longer on the mirror needs a new pin here)"
  }
}

# Unpacks a source package with Debian's patches applied into $work/<package>; echoes the folder.
unpack() {
  local p="$1" v="$2" dir="$work/$1"
  rm -rf "$dir"
  (cd "$work" && dpkg-source --no-check -x "$root/sources/${p}_${v#*:}.dsc" "$dir" >/dev/null) ||
    die "cannot unpack $p $v"
  echo "$dir"
}

# ---- building -----------------------------------------------------------------------------------
cmake_build() {
  local name="$1" src="$2"
  shift 2
  log "building $name"
  emcmake cmake -S "$src" -B "$work/build-$name" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" \
    -DCMAKE_PREFIX_PATH="$stage" -DCMAKE_FIND_ROOT_PATH="$stage" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$work/$name.configure.log" 2>&1 ||
    { tail -30 "$work/$name.configure.log" >&2; die "configuring $name failed ($work/$name.configure.log)"; }
  cmake --build "$work/build-$name" -j "$jobs" >"$work/$name.build.log" 2>&1 ||
    { tail -30 "$work/$name.build.log" >&2; die "building $name failed ($work/$name.build.log)"; }
  cmake --install "$work/build-$name" >"$work/$name.install.log" 2>&1 ||
    { tail -30 "$work/$name.install.log" >&2; die "installing $name failed"; }
}

version_of() {
  local p v
  for pin in "${PINS[@]}"; do
    read -r p v <<<"$pin"
    [ "$p" = "$1" ] && { echo "$v"; return; }
  done
  die "no pin for $1"
}

build_all() {
  cmake_build SDL2 "$(unpack libsdl2 "$(version_of libsdl2)")" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
  cmake_build freetype "$(unpack freetype "$(version_of freetype)")" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
  cmake_build SDL2_ttf "$(unpack libsdl2-ttf "$(version_of libsdl2-ttf)")" \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
  local formats=()
  for f in AVIF BMP GIF JPG JXL LBM PCX PNM QOI TGA TIF WEBP XCF XPM XV; do formats+=("-DSDL2IMAGE_$f=OFF"); done
  cmake_build SDL2_image "$(unpack libsdl2-image "$(version_of libsdl2-image)")" \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON "${formats[@]}"
  # Its package file asks for libpng even when stb_image reads the PNGs (as here): not so.
  sed -i 's/^if(SDL2IMAGE_PNG AND NOT SDL2IMAGE_VENDORED AND NOT TARGET PNG::PNG)/if(SDL2IMAGE_PNG AND NOT SDL2IMAGE_BACKEND_STB AND NOT SDL2IMAGE_VENDORED AND NOT TARGET PNG::PNG)/' \
    "$stage/lib/cmake/SDL2_image/SDL2_imageConfig.cmake"
  grep -q 'NOT SDL2IMAGE_BACKEND_STB AND NOT SDL2IMAGE_VENDORED' "$stage/lib/cmake/SDL2_image/SDL2_imageConfig.cmake" ||
    die "SDL2_image's package file is not the one this recipe knows"
  cmake_build SDL2_mixer "$(unpack libsdl2-mixer "$(version_of libsdl2-mixer)")" \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF
  cmake_build pugixml "$(unpack pugixml "$(version_of pugixml)")" -DPUGIXML_BUILD_TESTS=OFF
  cmake_build nlohmann_json "$(unpack nlohmann-json3 "$(version_of nlohmann-json3)")" \
    -DJSON_BuildTests=OFF -DJSON_Install=ON
  install_utfcpp
}

install_utfcpp() {
  local have
  have="$(dpkg-query -W -f '${Version}' "$UTFCPP_PACKAGE" 2>/dev/null || true)"
  [ "$have" = "$UTFCPP_VERSION" ] ||
    die "$UTFCPP_PACKAGE $UTFCPP_VERSION is needed for its headers (installed: ${have:-none}); run scripts/setup.sh"
  mkdir -p "$stage/include" "$stage/lib/cmake/utf8cpp"
  cp -r /usr/include/utf8cpp "$stage/include/"
  cat >"$stage/lib/cmake/utf8cpp/utf8cppConfig.cmake" <<'EOF'
# utfcpp headers for the browser build (from the Debian package of the pinned version).
if(NOT TARGET utf8cpp)
  get_filename_component(_utf8cpp_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  add_library(utf8cpp INTERFACE IMPORTED)
  set_target_properties(utf8cpp PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_utf8cpp_prefix}/include/utf8cpp")
endif()
EOF
}

# ---- main ---------------------------------------------------------------------------------------
ensure_emscripten
hash="$(recipe_hash)"
prefix="$root/$hash"
if [ "${1:-}" = "--prefix" ]; then echo "$prefix"; exit 0; fi
if [ -f "$prefix/.complete" ]; then
  log "cached: $prefix"
  echo "$prefix"
  exit 0
fi

start=$(date +%s)
fetch_sources
work="$(mktemp -d "$root/work.XXXXXX")"
stage="$prefix.partial.$$"
trap 'rm -rf "$work" "$stage"' EXIT
rm -rf "$stage"
mkdir -p "$stage"
build_all
{
  for pin in "${PINS[@]}"; do echo "$pin"; done
  echo "$UTFCPP_PACKAGE $UTFCPP_VERSION"
  emcc --version | head -1
} >"$stage/VERSIONS"
touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
log "built in $(($(date +%s) - start)) s: $prefix"
echo "$prefix"
