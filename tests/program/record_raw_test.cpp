// Whole recordings and dumps made by the program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "front/record/raw.h"
#include "intro/infoscreen.h"
#include "picture/picture.h"
#include "test_support.h"
#include "vga/buffers.h"

namespace {

using yextest::ProcessResult;
using yextest::RunProcess;

const std::string kBinary = YEX_BINARY;

// Both pointers point into the string the record was cut from, so that string must outlive the
// record and stay unmodified.
struct Record {
  const uint8_t* pixels;
  const uint8_t* palette;
  uint8_t flags;
};

std::vector<Record> Records(const std::string& data) {
  std::vector<Record> out;
  // Steps by whole records and drops an incomplete tail. Recording() is what reports a length that
  // is not a multiple of the record size.
  for (size_t off = 0; off + yex::kRawRecordBytes <= data.size(); off += yex::kRawRecordBytes) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data()) + off;
    out.push_back({p, p + yex::kFrameBytes, p[yex::kFrameBytes + yex::kPaletteBytes]});
  }
  return out;
}

bool AllLevels(const Record& r, uint8_t level) {
  // 768 is 256 palette entries of three levels each, red, green and blue, so entry e starts at 3 *
  // e.
  for (int i = 0; i < 768; ++i) {
    if (r.palette[i] != level) return false;
  }
  return true;
}

bool SamePalette(const Record& a, const Record& b) { return std::memcmp(a.palette, b.palette, 768) == 0; }
bool SameFrame(const Record& a, const Record& b) { return std::memcmp(a.pixels, b.pixels, yex::kFrameBytes) == 0; }

// Every level moved by at most one toward `target` from a to b.
bool StepsToward(const Record& a, const Record& b, const uint8_t* target) {
  for (int i = 0; i < 768; ++i) {
    int t = target[i], x = a.palette[i], y = b.palette[i];
    // The match is exact: a level short of its target must move by one, and a level already there
    // must stay. From 63 toward 0 only 62 passes; at 0 only 0 does.
    int want = x > t ? x - 1 : x < t ? x + 1 : x;
    if (y != want) return false;
  }
  return true;
}

// The palette the trail effect should reach: four ramps of 64 entries, black to blue, blue to
// white, white to blue and blue to black.
std::vector<uint8_t> Gradient() {
  std::vector<uint8_t> g(768);
  for (int i = 0; i < 64; ++i) {
    uint8_t e[4][3] = {{0, 0, uint8_t(i)},
                       {uint8_t(i), uint8_t(i), 63},
                       {uint8_t(63 - i), uint8_t(63 - i), 63},
                       {0, 0, uint8_t(63 - i)}};
    // Row q of e belongs to ramp q, so each i fills one entry in all four ramps. For i = 10, q = 1
    // writes entry 74 as (10, 10, 63).
    for (int q = 0; q < 4; ++q) std::memcpy(&g[3 * (64 * q + i)], e[q], 3);
  }
  return g;
}

std::string Recording(const std::vector<std::string>& extra, ProcessResult* result = nullptr) {
  std::vector<std::string> args{kBinary, "record", "--format", "raw", "--out", "-"};
  args.insert(args.end(), extra.begin(), extra.end());
  ProcessResult r = RunProcess(args);
  if (result != nullptr) *result = r;
  // Empty output passes too, as 0 is a multiple of any record size. Runs that fail before a frame
  // can therefore use this helper, and tests that need frames must check for them.
  EXPECT_EQ(r.out.size() % yex::kRawRecordBytes, 0u);
  return r.out;
}

TEST(Record, TrailRunFromWhiteToBlack) {
  ProcessResult result;
  std::string data = Recording({"--effect", "trail", "--seed", "1", "--key-at", "2"}, &result);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<Record> r = Records(data);
  // Fatal, because fixed record numbers are read below. The expected total is 338.
  ASSERT_GT(r.size(), 300u);
  // White at first, then 64 fade steps into the gradient.
  EXPECT_TRUE(AllLevels(r[0], 63));
  EXPECT_EQ(r[0].flags, 0);
  std::vector<uint8_t> gradient = Gradient();
  for (int k = 1; k <= 64; ++k) ASSERT_TRUE(StepsToward(r[k - 1], r[k], gradient.data())) << "step " << k;
  // No level is more than 63 from its target, so record 63 already holds the gradient and the 64th
  // step above changes nothing.
  EXPECT_EQ(std::memcmp(r[63].palette, gradient.data(), 768), 0);
  // The trail runs under the gradient until the key at 2 s (retrace 140).
  EXPECT_FALSE(SameFrame(r[100], r[101]));
  // Record 0 is all white as well, so the search for the flash starts after the fade.
  size_t white = 65;
  while (white < r.size() && !AllLevels(r[white], 63)) ++white;
  ASSERT_LT(white, r.size());
  // At about 70.09 retraces a second, 2 s is 140.2 retraces. The key falls after the 140th, and
  // the next one has index 140.
  EXPECT_EQ(white, 140u);  // record 141, the first retrace after the key
  // The flash shows the untouched picture, which fades back to its own colours.
  EXPECT_TRUE(SameFrame(r[white], r[0]));
  // The same bound holds for this fade: 63 steps from white reach any colour.
  const Record& settled = r[white + 63];
  EXPECT_EQ(settled.palette[3 * 6], 56) << "picture entry 6 is red 56";
  EXPECT_EQ(settled.palette[3 * 15], 63) << "entry 15 stays white";
  EXPECT_EQ(settled.palette[3 * 100], 63) << "the rest stays white";
  // Held one second: 70 retraces with nothing changed.
  for (size_t k = white + 63; k < white + 64 + 70; ++k) {
    ASSERT_TRUE(SamePalette(r[k], settled) && SameFrame(r[k], settled)) << k;
  }
  // Then the fade to black, and nothing after it.
  EXPECT_TRUE(AllLevels(r.back(), 0));
  // Rules out a black screen that is held for a further retrace.
  EXPECT_FALSE(AllLevels(r[r.size() - 2], 0));
  // With the flash at 140: 64 records of flash and fade, 70 held and 64 fading out make 338.
  EXPECT_EQ(r.size(), white + 64 + 70 + 64);
  EXPECT_EQ(result.err, "") << "the text is not written when standard output is the recording";
}

TEST(Record, WaveRunAndTheBlankFlag) {
  ProcessResult result;
  std::string data = Recording({"--effect", "wave", "--blue", "29", "--seed", "1", "--key-at", "1.5"}, &result);
  ASSERT_EQ(result.exitCode, 0);
  std::vector<Record> r = Records(data);
  EXPECT_TRUE(AllLevels(r[0], 63));
  // Fade to the picture's colours; the default table's entry 15 and above.
  EXPECT_EQ(r[64].palette[3 * 9 + 0], 56);
  EXPECT_EQ(r[64].palette[3 * 9 + 1], 48);
  EXPECT_EQ(r[64].palette[3 * 15], 63);
  EXPECT_EQ(r[64].palette[3 * 16 + 0], 0) << "default table entry 16 is black";
  // The wave's blues, and frames that change from retrace to retrace.
  EXPECT_EQ(r[80].palette[3 * 30 + 2], 29);
  EXPECT_EQ(r[80].palette[3 * 32 + 2], 49);
  EXPECT_FALSE(SameFrame(r[80], r[81]));
  for (const Record& rec : r) ASSERT_EQ(rec.flags, 0);
  EXPECT_TRUE(AllLevels(r.back(), 0));
}

TEST(Record, SameCommandSameBytes) {
  std::string a = Recording({"--seed", "4321", "--key-at", "1"});
  std::string b = Recording({"--seed", "4321", "--key-at", "1"});
  // Without this, two runs that both wrote nothing would count as equal.
  EXPECT_FALSE(a.empty());
  // Compared as a bool so that a failure does not print both recordings.
  EXPECT_TRUE(a == b);
}

TEST(Record, WritesAFileAndTheTextToStandardOutput) {
  std::string path = testing::TempDir() + "/yex-record-test.raw";
  ProcessResult r = RunProcess(
      {kBinary, "record", "--out", path, "--effect", "wave", "--key-at", "0.5", "--seed", "2"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Also major support for the MSX-Emulator."), std::string::npos);
  EXPECT_EQ(yextest::ReadFile(path).size() % yex::kRawRecordBytes, 0u);
  std::remove(path.c_str());
}

TEST(Record, ExitCodesOfTheRuntime) {
  ProcessResult oom;
  std::string data = Recording({"--heap", "100000", "--seed", "1"}, &oom);
  EXPECT_EQ(oom.exitCode, 203);
  EXPECT_EQ(data, "");
  // Here standard output is kept for the recording, so the runtime's report goes to standard
  // error. With a file as the target, below, it goes to standard output.
  EXPECT_EQ(oom.err, "Runtime error 203 at 0002:FA00.\n"
                     "yexintro: the run ended before its first frame; nothing was written\n");
  std::string path = testing::TempDir() + "/yex-oom.raw";
  // A file left by an earlier run would make the check for no recording fail.
  std::remove(path.c_str());
  ProcessResult oomFile = RunProcess({kBinary, "record", "--out", path, "--heap", "100000"});
  EXPECT_EQ(oomFile.exitCode, 203);
  EXPECT_EQ(oomFile.out, "Runtime error 203 at 0002:FA00.\n");
  struct stat st {};
  EXPECT_NE(stat(path.c_str(), &st), 0) << "no recording of a run that showed nothing";

  ProcessResult brk = RunProcess(
      {kBinary, "record", "--out", path, "--break-at", "1", "--seed", "1", "--effect", "trail"});
  EXPECT_EQ(brk.exitCode, 255);
  EXPECT_NE(brk.out.find("YEX BBS #1 Intro\r\n^C\r\n"), std::string::npos) << brk.out;
  EXPECT_EQ(brk.out.find("Code by"), std::string::npos);
  std::remove(path.c_str());
}

// What cannot be written to standard output (a full disk, a pipe closed
// early) gets one message and exit code 1, whichever output goes there: the
// records, the information screen beside a recording, the runtime's report.
TEST(Record, StandardOutputThatCannotBeWritten) {
  std::string file = testing::TempDir() + "/yex-stdout-test.raw";
  const std::string nothing = "yexintro: the run ended before its first frame; nothing was written\n";
  struct Case {
    std::string command, reason;
    std::string before = "";  // what standard error says first
  } cases[] = {
      {"record --out - --key-at 0.3 >/dev/full", "No space left on device"},
      {"record --out - --key-at 0.3 | head -c 100 >/dev/null", "Broken pipe"},
      {"record --out " + file + " --key-at 0.3 >/dev/full", "No space left on device"},
      {"record --out " + file + " --heap 0 >/dev/full", "No space left on device", nothing},
      {"dump --effect trail --frames 100 --out - >/dev/full", "No space left on device"},
      {"dump --effect wave --frames 100 --out - | head -c 100 >/dev/null", "Broken pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // A pipeline normally exits with the status of its last command, here head. PIPESTATUS[0] is
    // bash's record of the first, the program under test, and also works for the cases without a
    // pipe.
    ProcessResult r = RunProcess({"/bin/bash", "-c", kBinary + " " + c.command + "; exit ${PIPESTATUS[0]}"});
    // A program killed by SIGPIPE would give 141 here, and the --heap 0 run would give 203 if its
    // report could be written.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.before + "yexintro: cannot write to standard output: " + c.reason + "\n");
    std::remove(file.c_str());
  }
}

// Streams the records of a dump through `visit` without keeping them.
void StreamDump(const std::string& effect, long frames, const std::function<void(long, const uint8_t*)>& visit) {
  std::string command = kBinary + " dump --effect " + effect + " --frames " + std::to_string(frames) + " --out -";
  std::FILE* p = popen(command.c_str(), "r");
  // Leaves only this function, not the test that called it, so callers must check that they
  // received records.
  ASSERT_NE(p, nullptr);
  // One buffer serves every record, so `visit` must copy what it wants to keep. The 15001 frames
  // of the trail test come to more than 970 MB.
  std::vector<uint8_t> buf(yex::kDumpRecordBytes);
  // Counts from 0. A short read ends the loop uncounted, so a cut-off dump fails the frame count
  // below.
  long n = 0;
  while (std::fread(buf.data(), 1, buf.size(), p) == buf.size()) visit(n++, buf.data());
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(n, frames);
}

// Offsets come out in ascending order, so two results can be compared directly. Offset y * 320 + x
// is the pixel at (x, y).
std::vector<int> Changed(const uint8_t* a, const uint8_t* b) {
  std::vector<int> at;
  for (int i = 0; i < yex::kFrameBytes; ++i) {
    if (a[i] != b[i]) at.push_back(i);
  }
  return at;
}

TEST(Dump, TrailRepeatsItsPathAfterFifteenThousandFrames) {
  std::vector<uint8_t> picture(yex::kFrameBytes);
  // The untouched picture stands in for the frame before the first, which the dump does not
  // contain.
  yextest::RunInGraphics([&] {
    DrawIntroPicture();
    picture.assign(DisplayMemory, DisplayMemory + ScreenBytes);
  });
  std::vector<uint8_t> first, before, last;
  StreamDump("trail", 15001, [&](long n, const uint8_t* rec) {
    if (n == 0) first.assign(rec, rec + yex::kDumpRecordBytes);
    // n is zero-based: 14999 is frame 15000 and 15000 is frame 15001.
    if (n == 14999) before.assign(rec, rec + yex::kDumpRecordBytes);
    if (n == 15000) last.assign(rec, rec + yex::kDumpRecordBytes);
  });
  ASSERT_FALSE(last.empty());
  std::vector<int> frame1 = Changed(picture.data(), first.data());
  // Compares where pixels changed, not their values: the step from frame 15000 to 15001 must touch
  // the same 644 offsets as the step from the picture to frame 1.
  std::vector<int> frame15001 = Changed(before.data(), last.data());
  EXPECT_EQ(frame1.size(), 28u * 23);  // the block's last row is off the screen
  EXPECT_EQ(frame1, frame15001);
  // The palette follows the pixels, and a dump has the full gradient from its first frame, without
  // the fade a recording starts with.
  EXPECT_EQ(std::memcmp(first.data() + yex::kFrameBytes, Gradient().data(), 768), 0);
}

TEST(Dump, WaveFramesCarryTheBluesAndChange) {
  std::vector<uint8_t> previous;
  long changes = 0;
  StreamDump("wave", 8200, [&](long, const uint8_t* rec) {
    // The first frame has nothing to be compared with, so 8200 frames give 8199 pairs, and each
    // pair must differ.
    if (!previous.empty() && std::memcmp(previous.data(), rec, yex::kFrameBytes) != 0) ++changes;
    previous.assign(rec, rec + yex::kDumpRecordBytes);
  });
  EXPECT_EQ(changes, 8199);
}

}  // namespace

namespace {

TEST(Record, WritesDevicesInPlace) {
  struct stat before {};
  ASSERT_EQ(stat("/dev/null", &before), 0);
  yextest::ProcessResult r = yextest::RunProcess(
      {kBinary, "record", "--format", "raw", "--out", "/dev/null", "--key-at", "0.2"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  struct stat after {};
  // Looked up again by path, so a regular file put in the device's place would show here. The
  // equal st_rdev shows it is still the same device.
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode)) << "the device is still a device";
  EXPECT_EQ(before.st_rdev, after.st_rdev);
}

}  // namespace
