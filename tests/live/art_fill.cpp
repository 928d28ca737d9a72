// yex-art-fill: the DOS art tests' helper.
//   yex-art-fill fixtures DIR               writes picture.png and info.ans
//   yex-art-fill fill EXE PICTURE INFO OUT  EXE with both in its art area,
//                                           as `yexintro make` fills it
// The second is how the test build YEXTEST.EXE gets the user's art, so
// that it can report the screen it leaves.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "front/make/detail/art_area.h"
#include "make_fixtures.h"
#include "screen/info_screen.h"

namespace {

std::vector<uint8_t> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 2 && a[0] == "fixtures") {
      Write(a[1] + "/picture.png", maketest::TestPicturePng());
      std::string info = maketest::TestScreenAnsi();
      Write(a[1] + "/info.ans", std::vector<uint8_t>(info.begin(), info.end()));
      return 0;
    }
    if (a.size() == 5 && a[0] == "fill") {
      yex::UserPicture picture = yex::LoadUserPicture(a[2]);
      std::vector<uint8_t> info = yex::InfoScreenLayout(yex::LoadInfoScreen(a[3]));
      Write(a[4], yex::WithArt(Read(a[1]), &picture, &info));
      return 0;
    }
    std::fprintf(stderr, "usage: yex-art-fill fixtures DIR | fill EXE PICTURE INFO OUT\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "yex-art-fill: %s\n", e.what());
    return 1;
  }
}
