// Screenshots as PNG files (libpng).
#ifndef YEX_FRONT_WINDOW_DETAIL_PNG_WRITER_H
#define YEX_FRONT_WINDOW_DETAIL_PNG_WRITER_H

#include <cstdint>
#include <string>

namespace yex::sdl {

// Writes w x h 0xAARRGGBB pixels (alpha ignored) to `path`, whole or not at
// all. Throws FileError.
void WritePng(const std::string& path, const uint32_t* argb, int w, int h);

// "yexintro-0001.png" or the first such name in `dir` not yet taken.
std::string NextScreenshotName(const std::string& dir);

}  // namespace yex::sdl

#endif
