// Helpers for the picture tests: byte fixtures, temporary folders, running
// the tools.
#ifndef YEX_TESTS_SUPPORT_SC5_TEST_SUPPORT_H
#define YEX_TESTS_SUPPORT_SC5_TEST_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sc5/sc5_png.h"

namespace sc5test {

namespace fs = std::filesystem;

// A BSAVE file: header, then video memory `start`..`end` filled by `fill`
// (address -> byte), cut or padded to `bytes` in all when that is given.
template <class Fill>
std::vector<uint8_t> Bsave(uint16_t start, uint16_t end, uint16_t exec, Fill fill, long bytes = -1) {
  std::vector<uint8_t> f = {0xFE,
                            uint8_t(start & 0xFF),
                            uint8_t(start >> 8),
                            uint8_t(end & 0xFF),
                            uint8_t(end >> 8),
                            uint8_t(exec & 0xFF),
                            uint8_t(exec >> 8)};
  for (long a = start; a <= end; ++a) f.push_back(fill(uint16_t(a)));
  if (bytes >= 0) f.resize(size_t(bytes), 0);
  return f;
}

// A pixel pattern that differs from row to row and byte to byte.
inline uint8_t Pattern(uint16_t address) { return uint8_t((address * 7 + address / 128 * 13) & 0xFF); }

inline std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A fresh folder under the system's temporary one, removed at the end.
struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/yex-sc5-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path operator/(const std::string& name) const { return path / name; }
  size_t Count() const { return size_t(std::distance(fs::directory_iterator(path), fs::directory_iterator())); }
};

struct Result {
  int code;
  std::string out, err;
};

// Runs a shell command line; standard output and error are captured.
inline Result Shell(const std::string& command, const TempDir& dir) {
  fs::path out = dir.path / ".stdout", err = dir.path / ".stderr";
  int status = std::system((command + " >" + out.string() + " 2>" + err.string()).c_str());
  Result r;
  r.code = WEXITSTATUS(status);
  auto o = ReadBytes(out), e = ReadBytes(err);
  r.out.assign(o.begin(), o.end());
  r.err.assign(e.begin(), e.end());
  fs::remove(out);
  fs::remove(err);
  return r;
}

// The picture palette as 8-bit colours, for images made in tests.
inline std::vector<yex::Rgb8> TestPalette() {
  std::vector<yex::Rgb8> p;
  for (int k = 0; k < 16; ++k) {
    p.push_back({yex::ComponentFromLevel3(k & 7), yex::ComponentFromLevel3((k * 3) & 7),
                 yex::ComponentFromLevel3((k * 5 + 1) & 7)});
  }
  return p;
}

inline yex::IndexedImage TestImage(int height = 212) {
  yex::IndexedImage im;
  im.width = 256;
  im.height = height;
  im.palette = TestPalette();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 256; ++x) im.pixels.push_back(uint8_t((x / 3 + y * 5 + x * y) & 15));
  }
  return im;
}

// The sample pictures, when this machine has them.
inline fs::path SamplesDir() {
  for (fs::path p : {fs::path("/work/shared/sc5-samples"), fs::path(YEX_SOURCE_DIR) / "../shared/sc5-samples"}) {
    if (fs::is_directory(p)) return p;
  }
  return {};
}

}  // namespace sc5test

#endif
