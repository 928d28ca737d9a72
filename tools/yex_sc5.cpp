// yex-sc5: MSX2 SCREEN 5 pictures for the intro.
//
//   yex-sc5 from-png IN.png OUT.sc5 [--nearest] [--quantize [--verbose]]
//                                                 indexed PNG (or any, made
//                                                 into 16 colours) to picture
//   yex-sc5 to-png IN.sc5 OUT.png                 picture to indexed PNG
//   yex-sc5 info IN.sc5                           header, palette, histogram
//
// Two more, for looking at the artwork as the viewer sees it (not in --help):
//   yex-sc5 render IN.sc5 OUT.png [--scale N] [--colours own|trail]
//   yex-sc5 render-raw REC.raw OUT.png --record K [--scale N]
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/parse.h"
#include "cli/values.h"
#include "files/output_file.h"
#include "files/records.h"
#include "render/present.h"
#include "sc5/quantize.h"
#include "sc5/sc5_file.h"
#include "sc5/sc5_png.h"
#include "signals/catcher.h"

#ifndef YEX_VERSION
// Used only when the build does not define YEX_VERSION. It has to be a string literal, because
// main joins it to "yex-sc5 " by placing the two side by side.
#define YEX_VERSION "0.0.0"
#endif

namespace {

using yex::Sc5Error;

std::vector<uint8_t> ReadAll(const std::string& path) { return yex::ReadPictureFile(path); }

// The bytes are complete before this is called, so a conversion that throws never gets as far as
// opening the output. Commit comes last: if Write throws, the file is left uncommitted.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  yex::OutputFile out(path);
  out.Write(bytes.data(), bytes.size());
  out.Commit();
}

// 320x200 screen colours (6-bit levels) scaled up to an RGB PNG.
std::vector<uint8_t> ScreenPng(const uint8_t* indices, const uint8_t* levels, int scale) {
  // The callers pass a scale of 1 to 8, which the command line has already checked, so the image
  // is at most 2560x1600.
  int w = 320 * scale, h = 200 * scale;
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Integer division repeats each screen pixel in a scale x scale block without smoothing. At
      // scale 4, output pixel (9, 5) reads column 2 of row 1, which is index 322.
      uint8_t i = indices[(y / scale) * 320 + x / scale];
      uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      for (int c = 0; c < 3; ++c) p[c] = yex::Level8(levels[3 * i + c]);
    }
  }
  return yex::EncodeRgbPng(w, h, rgb);
}

// The picture on the screen as the intro puts it there: columns 25..280,
// rows 0..199, entries 0..14 from the picture, 15 white.
void Render(const std::string& in, const std::string& out, int scale, const std::string& colours) {
  // sc5 keeps the file layout, so bitmap and palette are both reached through offsets into the one
  // buffer. Screen cells the loop does not reach stay 0 and show colour 0, as the border does.
  std::vector<uint8_t> sc5 = yex::LoadPictureForIntro(in);
  std::vector<uint8_t> screen(64000, 0);
  for (int r = 0; r < 200; ++r) {
    for (int j = 0; j < 128; ++j) {
      // One byte holds two pixels, the left one in the high four bits. For r = 1 and j = 2, a byte
      // 3Ah puts 3 at cell 349 and 10 at cell 350.
      uint8_t b = sc5[yex::kSc5BitmapOffset + size_t(r) * 128 + size_t(j)];
      screen[size_t(r) * 320 + 25 + 2 * size_t(j)] = uint8_t(b >> 4);
      screen[size_t(r) * 320 + 26 + 2 * size_t(j)] = uint8_t(b & 15);
    }
  }
  uint8_t levels[768] = {0};
  // Four ramps of 64 entries: black to blue, blue to white, white to blue and blue to black. They
  // meet without a jump, since entries 127 and 128 are both 63,63,63. The picture's pixels are
  // 0..15, so here they pick from the dark start of the first ramp.
  if (colours == "trail") {
    for (int i = 0; i < 256; ++i) {
      int k = i % 64;
      uint8_t* e = &levels[3 * i];
      switch (i / 64) {
        case 0: e[0] = 0, e[1] = 0, e[2] = uint8_t(k); break;
        case 1: e[0] = uint8_t(k), e[1] = uint8_t(k), e[2] = 63; break;
        case 2: e[0] = uint8_t(63 - k), e[1] = uint8_t(63 - k), e[2] = 63; break;
        default: e[0] = 0, e[1] = 0, e[2] = uint8_t(63 - k); break;
      }
    }
  } else {
    for (int k = 0; k < 15; ++k) {
      // Each palette entry is two bytes: red in the high half of the first, blue in its low half,
      // green in the second.
      uint8_t p = sc5[yex::kSc5PaletteOffset + 2 * size_t(k)];
      uint8_t q = sc5[yex::kSc5PaletteOffset + 2 * size_t(k) + 1];
      // A 3-bit level times 8 gives a 6-bit one, so 7 becomes 56, not 63. The mask also drops a
      // stray fourth bit: 15 * 8 = 120, and 120 & 63 is 56 again.
      levels[3 * k] = uint8_t((p >> 4) * 8 & 63);
      levels[3 * k + 1] = uint8_t(q * 8 & 63);
      levels[3 * k + 2] = uint8_t((p & 15) * 8 & 63);
    }
    // Entry 15 starts at 3 * 15 = 45. It is set to full white whatever the picture's own palette
    // holds there, which is why the loop above stops at 14.
    levels[45] = levels[46] = levels[47] = 63;
  }
  WriteAll(out, ScreenPng(screen.data(), levels, scale));
}

// A record is a frame of pixels, then its colour table, with flags in the last byte. Records have
// a fixed size, so record K starts at (K - 1) times that size.
void RenderRaw(const std::string& in, const std::string& out, long record, int scale) {
  yex::InputFile f = yex::OpenInputFile(in);
  std::vector<uint8_t> rec(yex::kRawRecordBytes);
  bool ok = std::fseek(f.get(), (record - 1) * long(rec.size()), SEEK_SET) == 0 &&
            std::fread(rec.data(), 1, rec.size(), f.get()) == rec.size();
  // A failed seek and a short read end up here alike, so a record cut off at the end of the file
  // is refused rather than drawn in part.
  if (!ok) throw Sc5Error("'" + in + "' has no record " + std::to_string(record));
  // Bit 0 of the last byte means the frame is shown with every colour at level 0. The pixels are
  // left alone and only what follows them is cleared.
  if (rec.back() & 1) std::fill(rec.begin() + yex::kFrameBytes, rec.end(), 0);
  WriteAll(out, ScreenPng(rec.data(), rec.data() + yex::kFrameBytes, scale));
}

// The file is read once, and the header report and the decoded picture both come from those same
// bytes.
void Info(const std::string& in) {
  std::vector<uint8_t> file = ReadAll(in);
  yex::Sc5Header h = yex::CheckSc5Bytes(file, in);
  std::vector<uint8_t> sc5 = yex::PictureFromSc5Bytes(file, in);
  std::printf("%s: %zu bytes\n", in.c_str(), h.fileBytes);
  std::printf("header: FE, start %04Xh, end %04Xh, execution %04Xh\n", h.start, h.end, h.exec);
  // The end address is that of the last byte, hence the + 1: 69FFh gives 27136 / 128 = 212 rows. A
  // longer range, such as one that takes in the palette, is capped at 212. The file should hold 7
  // header bytes and end + 1 data bytes, so anything beyond end + 8 is extra.
  std::printf("rows: %u%s\n", std::min(212u, (unsigned(h.end) + 1) / 128u),
              size_t(h.end) + 8 < file.size() ? " (bytes past the end address are ignored)" : "");
  std::printf("palette: %s\n", h.hasPalette ? "from the file" : "none in the file; the MSX2 power-on palette");
  std::vector<long> count(16, 0);
  for (size_t i = 0; i < size_t(yex::kSc5ShownRows) * 128; ++i) {
    uint8_t b = sc5[yex::kSc5BitmapOffset + i];
    ++count[b >> 4];
    ++count[b & 15];
  }
  std::printf("colour  bytes  r,g,b   pixels in rows 0..199\n");
  for (int k = 0; k < 16; ++k) {
    uint8_t p = sc5[yex::kSc5PaletteOffset + 2 * size_t(k)];
    uint8_t q = sc5[yex::kSc5PaletteOffset + 2 * size_t(k) + 1];
    // Only bits 0-2 and 4-6 of the first byte and bits 0-2 of the second carry colour. The levels
    // printed below are masked to those bits, so the raw bytes beside them show what was dropped.
    bool clean = (p & 0x88) == 0 && (q & 0xF8) == 0;
    std::printf("%6d  %02X %02X  %d,%d,%d  %7ld%s\n", k, p, q, p >> 4 & 7, q & 7, p & 7, count[size_t(k)],
                clean ? "" : "  (bits the format keeps clear are set)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  namespace cli = yex::cli;
  CLI::App app{"yex-sc5: MSX2 SCREEN 5 pictures (BSAVE files) for the YEX intro, to and from indexed PNG", "yex-sc5"};
  app.set_version_flag("--version", "yex-sc5 " YEX_VERSION);
  app.require_subcommand(1);

  // Shared by all subcommands, which works because exactly one is accepted per run. info has no
  // output and leaves out empty, so the overwrite check further down tests for that.
  std::string in, out;
  bool nearest = false, quantize = false, verbose = false;
  CLI::App* fromPng = app.add_subcommand("from-png", "Indexed PNG (256 wide, up to 212 rows, 16 colours) to SC5");
  fromPng->add_option("in", in, "PNG file")->check(cli::FileName())->required();
  fromPng->add_option("out", out, "SC5 file to write")->check(cli::FileName())->required();
  fromPng->add_flag("--nearest", nearest, "Take the nearest 3-bit levels for colours that do not fit exactly");
  CLI::Option* quantizeFlag =
      fromPng->add_flag("--quantize", quantize,
                        "Make a PNG of any colours (truecolour, greyscale, more than 16) into 16 of 3-bit levels with "
                        "libimagequant: index 0 the colour most used along its border, 1 the darkest");
  // Giving --verbose without --quantize is a command-line error.
  CLI::Option* verboseFlag = fromPng->add_flag("--verbose", verbose, "Say what --quantize made of the PNG")
                                 ->needs(quantizeFlag)
                                 ->option_text(" ");
  (void)verboseFlag;

  CLI::App* toPng = app.add_subcommand("to-png", "SC5 to indexed PNG (256x212, 16 colours)");
  toPng->add_option("in", in, "SC5 file")->check(cli::FileName())->required();
  toPng->add_option("out", out, "PNG file to write")->check(cli::FileName())->required();

  CLI::App* info = app.add_subcommand("info", "Print the header, the palette and a colour histogram of the shown rows");
  info->add_option("in", in, "SC5 file")->check(cli::FileName())->required();

  int scale = 4;
  std::string colours = "own";
  long record = 1;
  CLI::App* render = app.add_subcommand("render", "The screen as the intro shows the picture, as PNG");
  // An empty group name keeps the subcommand out of the help text while it still parses as usual.
  render->group("");
  render->add_option("in", in)->check(cli::FileName())->required();
  render->add_option("out", out)->check(cli::FileName())->required();
  render->add_option("--scale", scale)->transform(cli::WholeNumber(1, 8))->option_text("N (default 4)");
  render->add_option("--colours", colours)->transform(cli::OneOf({"own", "trail"}))->option_text("own|trail");
  CLI::App* renderRaw = app.add_subcommand("render-raw", "One record of a raw recording as PNG");
  renderRaw->group("");
  renderRaw->add_option("in", in)->check(cli::FileName())->required();
  renderRaw->add_option("out", out)->check(cli::FileName())->required();
  renderRaw->add_option("--record", record, "Record number, from 1")
      ->transform(cli::WholeNumber(1, 1'000'000'000))
      ->option_text("K (default 1)");
  renderRaw->add_option("--scale", scale)->transform(cli::WholeNumber(1, 8))->option_text("N (default 4)");

  // A value here means the run ends now with that exit code; otherwise the variables above are
  // filled in and within their ranges.
  if (std::optional<int> code = cli::Parse(app, cli::Arguments(argc, argv))) return *code;

  // Pictures are binary, and would fill a terminal with noise.
  if (std::string refusal = cli::TerminalOutputRefusal(out); !refusal.empty()) {
    std::fprintf(stderr, "yex-sc5: %s\n", refusal.c_str());
    return 2;
  }
  // Writing the file being read would destroy it before it is read.
  if (!out.empty() && yex::WritesOver(out, in)) {
    std::fprintf(stderr, "yex-sc5: cannot write '%s': it is the file being read ('%s')\n", out.c_str(), in.c_str());
    return 2;
  }
  // A pipe that closes early is a write error like any other.
  yex::sig::Ignoring pipe(SIGPIPE);
  try {
    // --quantize is tested first, and on this path --nearest has no effect.
    if (*fromPng && quantize) {
      std::vector<std::string> notes;
      std::vector<uint8_t> sc5 = yex::QuantizedSc5FromPngBytes(ReadAll(in), in, notes);
      if (verbose) {
        for (const std::string& n : notes) std::fprintf(stderr, "yex-sc5: %s\n", n.c_str());
      }
      WriteAll(out, sc5);
    } else if (*fromPng) {
      WriteAll(out, yex::Sc5FromPngBytes(ReadAll(in), in, nearest));
    } else if (*toPng) {
      std::vector<uint8_t> sc5 = yex::LoadPictureForIntro(in);
      WriteAll(out, yex::EncodeIndexedPng(yex::ImageFromSc5(sc5), 4));
    } else if (*info) {
      Info(in);
    } else if (*render) {
      Render(in, out, scale, colours);
    } else if (*renderRaw) {
      RenderRaw(in, out, record, scale);
    }
    // Text from info may still be buffered. Flushing inside the try lets a FileError raised here
    // be reported below instead of being lost at exit.
    yex::FlushStandardOutput();
  } catch (const Sc5Error& e) {
    std::fprintf(stderr, "yex-sc5: %s\n", e.what());
    // Picture errors share exit code 2 with the refusals above, while failures in reading or
    // writing files give 1, so a script can tell them apart.
    return 2;
  } catch (const yex::FileError& e) {
    std::fprintf(stderr, "yex-sc5: %s\n", e.what());
    return 1;
  }
  return 0;
}
