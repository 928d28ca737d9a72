#!/usr/bin/env bash
# Cross-builds the libraries the Windows program links in (zlib, libpng,
# giflib, libimagequant, SDL2) from Debian's own source packages, as static libraries in
# DEST/prefix. Once per build tree: DEST/prefix/.stamp says it is done.
# Usage: windows-deps.sh DEST TOOLCHAIN_FILE
set -euo pipefail
dest=$1 toolchain=$2
here=$(cd "$(dirname "$0")" && pwd)
prefix="$dest/prefix"
stamp="$prefix/.stamp"
version=2  # raised when what is built here changes
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then exit 0; fi

triple=x86_64-w64-mingw32
cc=$triple-gcc-posix
ar=$triple-gcc-ar-posix
jobs=${YEX_DEPS_JOBS:-$(nproc)}
for tool in $cc $ar cmake ninja; do
  command -v "$tool" >/dev/null || { echo "windows-deps.sh: $tool is needed (scripts/install-deps.sh)" >&2; exit 1; }
done
rm -rf "$prefix" "$dest/build"
mkdir -p "$prefix/include" "$prefix/lib" "$dest/build" "$dest/src"

# One after the other: they share the private apt state.
declare -A src
for p in zlib libpng1.6 giflib libimagequant libsdl2; do
  src[$p]=$("$here/debian-source.sh" "$p" "$dest/src")
done

# The small C libraries are a handful of files each: compiled here, in
# parallel, without their build systems.
static_library() {  # NAME DIR CFLAGS FILE...
  local name=$1 dir=$2 flags=$3 out="$dest/build/$1"
  shift 3
  mkdir -p "$out"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    "$cc -O2 $flags -I'$prefix/include' -c '$dir/{}' -o '$out/\$(basename {} .c).o'"
  rm -f "$prefix/lib/lib$name.a"
  "$ar" rcs "$prefix/lib/lib$name.a" "$out"/*.o
}

z=${src[zlib]}
static_library z "$z" "-D_LARGEFILE64_SOURCE=1" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c \
  gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"

png=${src[libpng1.6]}
cp "$png/scripts/pnglibconf.h.prebuilt" "$prefix/include/pnglibconf.h"
cp "$png/png.h" "$png/pngconf.h" "$prefix/include/"
static_library png "$png" "" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c \
  pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c

gif=${src[giflib]}
static_library gif "$gif" "" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
  openbsd-reallocarray.c quantize.c
cp "$gif/gif_lib.h" "$prefix/include/"

# libimagequant with the flags Debian's amd64 build gives it (its configure
# with SSE), but for OpenMP: one thread, which --quantize asks of Debian's
# too, so that both choose the same colours.
iq=${src[libimagequant]}
static_library imagequant "$iq" "-std=c99 -O3 -DNDEBUG -DUSE_SSE=1 -msse -mfpmath=sse" pam.c mediancut.c blur.c \
  mempool.c kmeans.c nearest.c libimagequant.c
cp "$iq/libimagequant.h" "$prefix/include/"

# SDL2: the video, events and timers the window needs, and nothing else.
off=(AUDIO JOYSTICK HAPTIC HIDAPI POWER SENSOR LOCALE MISC OPENGLES VULKAN TEST SHARED DIRECTX XINPUT
  WASAPI DISKAUDIO DUMMYAUDIO SYSTEM_ICONV CCACHE)
flags=()
for o in "${off[@]}"; do flags+=("-DSDL_$o=OFF"); done
cmake -S "${src[libsdl2]}" -B "$dest/build/sdl2" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DSDL_STATIC=ON -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON "${flags[@]}" >"$dest/build/sdl2.log"
cmake --build "$dest/build/sdl2" -j "$jobs" >>"$dest/build/sdl2.log"
cmake --install "$dest/build/sdl2" >>"$dest/build/sdl2.log"

# CLI11 is headers only: Debian's, with its package file, which finds them
# relative to itself.
cp -r /usr/include/CLI "$prefix/include/"
mkdir -p "$prefix/share/cmake"
cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/"

# What is linked in, and under which licences: for the zip.
mkdir -p "$prefix/licences"
for p in zlib libpng1.6 giflib libimagequant libsdl2; do cp "${src[$p]}/debian/copyright" "$prefix/licences/$p.txt"; done
cp /usr/share/doc/libcli11-dev/copyright "$prefix/licences/cli11.txt"
echo "$version" > "$stamp"
