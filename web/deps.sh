#!/usr/bin/env bash
# The libraries of the web build, compiled to WebAssembly once per machine from the sources of the
# very Debian packages the desktop build links, into a cache outside the clone. Each library has
# a folder of its own there, named after its source package's version and the compiler's, so a
# new Debian release or a new Emscripten builds it again and a clean clone reuses it.
#
#   web/deps.sh OUT.cmake    builds what is missing, then writes the folders for CMake to OUT
#
# WEB_DEPS_CACHE names the cache (default: $XDG_CACHE_HOME/squadstrike-web, else ~/.cache/...).
# The desktop build is not touched: it keeps the system's libraries.
set -euo pipefail

out=${1:?usage: web/deps.sh OUT.cmake}
cache=${WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/squadstrike-web}
jobs=${JOBS:-$(nproc)}
# Emscripten's optimiser needs Debian's acorn, which lives outside node's default search path.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcc_version=$(emcc -dumpversion)
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

# apt-get source needs a deb-src entry; a fresh machine lists only binary packages. The entry
# copies the machine's own deb entries, so the sources come from the same archive (and snapshot)
# as the packages installed.
ensure_deb_src() {
    local list=/etc/apt/sources.list.d/squadstrike-web-src
    local known
    known=$(apt-cache showsrc libsodium 2>/dev/null || true)
    if grep -q '^Package:' <<<"$known"; then return; fi
    echo "web deps: adding deb-src entries for the machine's Debian archive"
    local sources=()
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] && [ "$f" != "$list.sources" ] && sources+=("$f")
    done
    if [ ${#sources[@]} -gt 0 ]; then
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*deb([ \n]|$)/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
            "${sources[@]}" | $SUDO tee "$list.sources" >/dev/null
    fi
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee "$list.list" >/dev/null
    fi
    $SUDO apt-get update -qq
}

source_version() {
    apt-cache showsrc "$1" | awk '/^Version:/ { print $2; exit }'
}

# Unpacks the upstream tarball of source package $1 into $2 (no Debian patches are needed for
# these builds) and prints the folder it made.
fetch_source() {
    local package=$1 into=$2
    mkdir -p "$into"
    (cd "$into" && apt-get source --download-only -qq "$package" >/dev/null 2>&1 ||
        apt-get source --download-only "$package")
    local tarball
    tarball=$(ls "$into"/*.orig.tar.* | grep -v -- '-www\.' | head -n 1)
    tar -C "$into" -xf "$tarball"
    find "$into" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# build_NAME SOURCE PREFIX: compiles the unpacked source into PREFIX/include and PREFIX/lib.
EMFLAGS="-O2"

# compile_all ARCHIVE COMPILER FLAGS... -- SOURCES...: every source compiled on all cores into
# one archive; any failed compile fails the build.
compile_all() {
    local archive=$1 compiler=$2
    shift 2
    local flags=()
    while [ "$1" != "--" ]; do flags+=("$1"); shift; done
    shift
    mkdir -p "$(dirname "$archive")"
    printf '%s\0' "$@" | xargs -0 -n 1 -P "$jobs" sh -c \
        'for last; do :; done; exec "$0" "$@" -o "$last.o"' "$compiler" "${flags[@]}" $EMFLAGS -c
    local objects=()
    for f in "$@"; do objects+=("$f.o"); done
    emar rcs "$archive" "${objects[@]}"
}

build_libsdl2() {
    emcmake cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_PTHREADS=OFF >/dev/null
    cmake --build "$1/build" -j "$jobs" >/dev/null
    cmake --install "$1/build" >/dev/null
}

# WAV only: the game's sounds are made as samples or spoken into WAV files at build time.
# SDL2's Emscripten audio driver plays them through Web Audio.
build_libsdl2_mixer() {
    emcmake cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$2" -DBUILD_SHARED_LIBS=OFF -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" \
        -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
        -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
        -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VENDORED=OFF >/dev/null
    cmake --build "$1/build" -j "$jobs" >/dev/null
    cmake --install "$1/build" >/dev/null
}

build_imgui() {
    mkdir -p "$2/include/imgui/backends" "$2/lib" "$2/src"
    compile_all "$2/lib/libimgui.a" em++ -std=c++17 -I"$1" -- \
        "$1/imgui.cpp" "$1/imgui_draw.cpp" "$1/imgui_tables.cpp" "$1/imgui_widgets.cpp"
    cp "$1"/*.h "$2/include/imgui/"
    # The SDL and OpenGL 3 backends are compiled with the front end, as on the desktop.
    cp "$1"/backends/imgui_impl_sdl.* "$1"/backends/imgui_impl_opengl3* "$2/include/imgui/backends/"
}

build_recastnavigation() {
    mkdir -p "$2/include/recastnavigation" "$2/lib"
    for part in Recast Detour DetourCrowd; do
        compile_all "$2/lib/lib$part.a" em++ -I"$1/Recast/Include" -I"$1/Detour/Include" \
            -I"$1/DetourCrowd/Include" -- "$1/$part/Source"/*.cpp
        cp "$1/$part/Include"/*.h "$2/include/recastnavigation/"
    done
}

# The source tree has no amalgamation: its own makefile writes sqlite3.c with the host's compiler
# and tclsh, then Emscripten compiles that one file.
build_sqlite3() {
    (cd "$1" && mkdir -p host && cd host && ../configure --disable-tcl >/dev/null &&
        make -j "$jobs" sqlite3.c >/dev/null)
    mkdir -p "$2/include" "$2/lib"
    emcc $EMFLAGS -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$1/host/sqlite3.c" \
        -o "$1/sqlite3.o"
    emar rcs "$2/lib/libsqlite3.a" "$1/sqlite3.o"
    cp "$1/host/sqlite3.h" "$2/include/"
}

# Debian's source has no configure script (autogen.sh would need autotools): the portable C
# files are compiled directly, with the version header filled in from configure.ac.
build_libsodium() {
    local root=$1/src/libsodium
    local version major minor
    version=$(sed -n 's/^AC_INIT(\[libsodium\],\[\([^]]*\)\].*/\1/p' "$1/configure.ac")
    major=$(sed -n 's/^SODIUM_LIBRARY_VERSION_MAJOR=//p' "$1/configure.ac")
    minor=$(sed -n 's/^SODIUM_LIBRARY_VERSION_MINOR=//p' "$1/configure.ac")
    sed -e "s/@VERSION@/$version/" -e "s/@SODIUM_LIBRARY_VERSION_MAJOR@/$major/" \
        -e "s/@SODIUM_LIBRARY_VERSION_MINOR@/$minor/" -e "s/@SODIUM_LIBRARY_MINIMAL_DEF@//" \
        "$root/include/sodium/version.h.in" >"$root/include/sodium/version.h"
    mkdir -p "$2/include" "$2/lib"
    local sources=()
    mapfile -t sources < <(find "$root" -name '*.c' | sort)
    compile_all "$2/lib/libsodium.a" emcc -DCONFIGURED=1 -DNATIVE_LITTLE_ENDIAN=1 \
        -DHAVE_WEAK_SYMBOLS=1 -I"$root/include/sodium" -I"$root/include/sodium/private" -- \
        "${sources[@]}"
    cp -r "$root/include/sodium.h" "$root/include/sodium" "$2/include/"
    rm -rf "$2/include/sodium/private"
}

# Header-only libraries need no compiling: their installed headers are copied, keyed by the
# version of the Debian package that holds them.
copy_headers() {
    local package=$1 prefix=$2
    shift 2
    mkdir -p "$prefix/include"
    for h in "$@"; do cp -r "/usr/include/$h" "$prefix/include/"; done
}

ensure_deb_src

prefixes=()
for package in libsdl2 libsdl2-mixer imgui recastnavigation sqlite3 libsodium; do
    version=$(source_version "$package")
    [ -n "$version" ] || { echo "web deps: no source package $package" >&2; exit 1; }
    prefix="$cache/$package-$version-emcc$emcc_version"
    if [ ! -f "$prefix/.built" ]; then
        echo "web deps: building $package $version with emcc $emcc_version"
        start=$SECONDS
        work=$(mktemp -d "$cache/work-$package.XXXXXX")
        rm -rf "$prefix"
        source_dir=$(fetch_source "$package" "$work")
        "build_${package//-/_}" "$source_dir" "$prefix"
        rm -rf "$work"
        touch "$prefix/.built"
        echo "web deps: $package built in $((SECONDS - start)) s"
    fi
    prefixes+=("$prefix")
    if [ "$package" = libsdl2 ]; then sdl_prefix=$prefix; fi
done

for header_package in "libglm-dev glm" "nlohmann-json3-dev nlohmann" "libstb-dev stb"; do
    read -r package headers <<<"$header_package"
    version=$(dpkg-query -W -f='${Version}' "$package")
    prefix="$cache/$package-$version"
    if [ ! -f "$prefix/.built" ]; then
        rm -rf "$prefix"
        copy_headers "$package" "$prefix" $headers
        touch "$prefix/.built"
    fi
    prefixes+=("$prefix")
done

mkdir -p "$(dirname "$out")"
{
    echo "# Written by web/deps.sh: where the web build's libraries are."
    echo "set(WEB_DEPS_PREFIXES"
    printf '    "%s"\n' "${prefixes[@]}"
    echo ")"
} >"$out.new"
mv "$out.new" "$out"
