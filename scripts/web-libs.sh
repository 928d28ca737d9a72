#!/usr/bin/env bash
# zlib, libpng, libimagequant and giflib for the web build, compiled with
# Emscripten from Debian's own source packages (Emscripten's ports would
# download theirs). The web preset runs this when it configures; it builds
# once per build folder and then only checks the stamp.
# Usage: web-libs.sh DEST
# Leaves DEST/include (zlib.h, zconf.h, png.h, pngconf.h, pnglibconf.h,
# libimagequant.h, gif_lib.h), DEST/include-full (libpng's headers with every
# transformation) and DEST/lib (libz.a, libpng.a, libpng-full.a,
# libimagequant.a, libgif.a). Needs awk, for libpng's options.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest=$1
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

# What the libraries were built from and how: this script, libpng's options
# (web-libpng.dfa) and the compiler.
# em++ is Python, which writes line by line when PYTHONUNBUFFERED is set:
# piped into head it could meet a closed pipe, so its first line is taken
# here instead.
version=$(em++ --version 2>/dev/null) || { echo "web-libs.sh: em++ --version failed" >&2; exit 1; }
want="$(cat "$here/web-libs.sh" "$here/web-libpng.dfa" | sha256sum | cut -d' ' -f1) ${version%%$'\n'*}"
if [ -f "$dest/stamp" ] && [ "$(cat "$dest/stamp")" = "$want" ] &&
   [ -f "$dest/lib/libz.a" ] && [ -f "$dest/lib/libpng.a" ] && [ -f "$dest/lib/libimagequant.a" ] && [ -f "$dest/lib/libpng-full.a" ] && [ -f "$dest/lib/libgif.a" ]; then
  exit 0
fi
# Nothing of an earlier build is left to be picked up (its pnglibconf.h).
rm -rf "${dest:?}/stamp" "${dest:?}/include" "${dest:?}/include-full" "${dest:?}/lib" "${dest:?}/build"

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
zlib=$("$here/debian-source.sh" zlib "$dest/src")
png=$("$here/debian-source.sh" libpng1.6 "$dest/src")
liq=$("$here/debian-source.sh" libimagequant "$dest/src")
gif=$("$here/debian-source.sh" giflib "$dest/src")

echo "web-libs.sh: building $(basename "$zlib"), $(basename "$png"), $(basename "$liq") and $(basename "$gif") with Emscripten" >&2

# zlib's own configure, in a copy of its source (its CMake file wants the
# Windows resources Debian's source leaves out).
mkdir -p "$dest/build" "$dest/include" "$dest/lib"
cp -r "$zlib" "$dest/build/zlib"
(cd "$dest/build/zlib" && CFLAGS=-Os emconfigure ./configure --static >/dev/null && emmake make -s libz.a >/dev/null)
cp "$dest/build/zlib/zlib.h" "$dest/build/zlib/zconf.h" "$dest/include/"
cp "$dest/build/zlib/libz.a" "$dest/lib/libz.a"

# Only the static library: no programs, tests or hardware-specific code,
# and only the transformations the reader asks for.
emcmake cmake -S "$png" -B "$dest/build/png" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -Wno-dev \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF -DDFA_XTRA="$here/web-libpng.dfa" \
  -DZLIB_INCLUDE_DIR="$dest/build/zlib" -DZLIB_LIBRARY="$dest/lib/libz.a" >/dev/null
cmake --build "$dest/build/png" --target png_static >/dev/null
cp "$png/png.h" "$png/pngconf.h" "$dest/build/png/pnglibconf.h" "$dest/include/"
cp "$(find "$dest/build/png" -maxdepth 1 -name 'libpng*.a' -print -quit)" "$dest/lib/libpng.a"

# The maker page's libpng: every transformation, as Debian's has them,
# since --quantize reads PNGs of any colour type.
emcmake cmake -S "$png" -B "$dest/build/png-full" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -Wno-dev \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF \
  -DZLIB_INCLUDE_DIR="$dest/build/zlib" -DZLIB_LIBRARY="$dest/lib/libz.a" >/dev/null
cmake --build "$dest/build/png-full" --target png_static >/dev/null
mkdir -p "$dest/include-full"
cp "$png/png.h" "$png/pngconf.h" "$dest/build/png-full/pnglibconf.h" "$dest/include-full/"
cp "$(find "$dest/build/png-full" -maxdepth 1 -name 'libpng*.a' -print -quit)" "$dest/lib/libpng-full.a"

# libimagequant, the C library Debian builds (for --quantize on the maker
# page): its sources compiled as they are, without OpenMP (the desktop's
# quantizer runs it on one thread too) or SSE, which WebAssembly has not.
mkdir -p "$dest/build/liq"
liq_objects=()
for c in libimagequant blur mediancut mempool nearest pam kmeans; do
  emcc -std=c99 -O2 -DNDEBUG -c "$liq/$c.c" -o "$dest/build/liq/$c.o"
  liq_objects+=("$dest/build/liq/$c.o")
done
emar rcs "$dest/lib/libimagequant.a" "${liq_objects[@]}"
cp "$liq/libimagequant.h" "$dest/include/"

# giflib's library, for the maker page's GIF (the same writer as the
# program's): the files its Makefile puts in libgif.
mkdir -p "$dest/build/gif"
gif_objects=()
for c in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
  emcc -std=gnu99 -O2 -DNDEBUG -c "$gif/$c.c" -o "$dest/build/gif/$c.o"
  gif_objects+=("$dest/build/gif/$c.o")
done
emar rcs "$dest/lib/libgif.a" "${gif_objects[@]}"
cp "$gif/gif_lib.h" "$dest/include/"

echo "$want" > "$dest/stamp"
