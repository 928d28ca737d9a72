/*
 * Packs a picture into 24-bit RGB and writes it as a PNG, and finds the first unused numbered name
 * for a screenshot.
 */
#include "front/window/detail/png_writer.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/output_file.h"

namespace yex::sdl {

void WritePng(const std::string& path, const uint32_t* argb, int w, int h) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    // The shifts drop the top byte, alpha: 0xFF112233 becomes 11 22 33.
    rgb[3 * i] = uint8_t(argb[i] >> 16);
    rgb[3 * i + 1] = uint8_t(argb[i] >> 8);
    rgb[3 * i + 2] = uint8_t(argb[i]);
  }
  OutputFile out(path);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_stdio(&image, out.stream(), 0, rgb.data(), w * 3, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    throw FileError("cannot write '" + path + "': " + why);
  }
  // Reached only once libpng has reported success; a failed write throws before it.
  out.Commit();
}

std::string NextScreenshotName(const std::string& dir) {
  // Counting restarts at 1 on each call, so gaps are filled: with 0001 and 0003 taken, the result
  // is 0002.
  for (int i = 1;; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "yexintro-%04d.png", i);
    std::string path = dir.empty() || dir == "." ? name : dir + "/" + name;
    // A link counts as taken, whether or not it leads anywhere: a
    // screenshot is never written through one to a file elsewhere.
    std::error_code e;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, e))) return path;
  }
}

}  // namespace yex::sdl
