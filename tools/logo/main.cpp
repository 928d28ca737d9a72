// yex-logo OUT.png: draws the built-in artwork as an indexed PNG, which
// `yex-sc5 from-png` turns into assets/intro.sc5.
#include <cstdio>

#include "files/output_file.h"
#include "sc5/sc5_file.h"
#include "logo.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: yex-logo OUT.png\n");
    return 2;
  }
  try {
    std::vector<uint8_t> png = yex::EncodeIndexedPng(yex::DrawLogo());
    yex::OutputFile out(argv[1]);
    out.Write(png.data(), png.size());
    out.Commit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "yex-logo: %s\n", e.what());
    return 1;
  }
  return 0;
}
