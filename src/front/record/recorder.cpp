#include "front/record/recorder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

#include "cli/values.h"
#include "files/output_file.h"
#include "front/record/detail/door_stream.h"
#include "front/record/detail/gif_writer.h"
#include "front/record/detail/images.h"
#include "front/record/detail/pipeline.h"
#include "front/record/timeline.h"
#include "front/record/detail/video.h"

namespace yex {

namespace {

// The GIF: 640x480, square pixels at 4:3, 50 frames a second of 2/100 s
// each. GIF frame j shows the retrace that is on the screen at its start,
// j x 1/50 s after retrace 1 began: the sampling carries no error along.
constexpr int kGifWidth = 640, kGifHeight = 480;
constexpr int kGifCentiseconds = 2;
constexpr uint64_t kTicksPerGifFrame = kTicksPerSecond * kGifCentiseconds / 100;

// Packing a frame takes about as long as making and comparing one: a few
// threads keep up with the intro.
constexpr int kGifThreads = 4;

// With 1/70 s a retrace a GIF frame lasts about 1.4 of them, so j = 0, 1, 2, 3, 4, 5 give retraces
// 1, 2, 3, 5, 6, 8. The result grows with every j, which lets the sinks wait for one retrace at a
// time.
uint64_t GifSampleRetrace(uint64_t j) { return 1 + j * kTicksPerGifFrame / kTicksPerRetrace; }

// Video: every retrace at 640x400, shown at 4:3.
constexpr int kVideoWidth = 640, kVideoHeight = 400;

// What a writer is given: the run, what was asked for, the timeline made
// from both for its format, and the format's name.
struct Recording {
  const IntroOptions& intro;
  const RecordOptions& record;
  TimelineOptions timeline;
  const char* format;
};

// Looks at the last path component only: "a.b/run" has no extension, nor has ".gif", whose dot
// comes first. "x.tar.GIF" gives "gif".
std::string Extension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = base.substr(dot + 1);
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Counts the retraces of a run, and tallies the colour tables its GIF frames
// would show, so that the GIF's global table is the one used most. A table
// is made only where the palette (or the blanking) changed since the last
// frame tallied. Its colours come in the order pixels first changed to them
// (those never changed to last): a GIF frame's pixels are stored in as few
// bits as its highest entry needs, and the colours a run draws early and
// often get the low entries.
class DryRun final : public ViewerSink {
 public:
  explicit DryRun(bool tallyGif) : tally_(tallyGif) {}
  void OnGraphics(uint64_t k, const FrameView& frame) override {
    if (!Sampled(k)) return;
    if (last_ != nullptr && frame.blanked == lastBlanked_ &&
        std::memcmp(frame.palette, lastPalette_, kPaletteBytes) == 0) {
      ++last_->count;
    } else {
      lastBlanked_ = frame.blanked;
      std::memcpy(lastPalette_, frame.palette, kPaletteBytes);
      GraphicsTable(frame, table_);
      last_ = &Count(table_);
    }
    TallyChanges(frame);
  }
  void OnText(uint64_t k, const TextPicture& text) override {
    if (!Sampled(k)) return;
    if (textTable_.empty()) {
      RecordedImage image;
      TextImage(text, image);
      textTable_ = image.table;
    }
    Count(textTable_);
    last_ = nullptr;
  }
  std::vector<uint32_t> MostUsed() const {
    const std::vector<uint32_t>* best = nullptr;
    long bestCount = -1, bestOrder = 0;
    for (const auto& [table, use] : tables_) {
      if (use.count > bestCount || (use.count == bestCount && use.order < bestOrder)) {
        best = &table;
        bestCount = use.count;
        bestOrder = use.order;
      }
    }
    if (best == nullptr) return std::vector<uint32_t>(256, 0);
    std::vector<uint32_t> table = *best;
    std::stable_sort(table.begin(), table.end(),
                     [&](uint32_t a, uint32_t b) { return FirstChange(a) < FirstChange(b); });
    return table;
  }

 private:
  struct Use {
    long count = 0;
    long order = 0;
  };
  bool Sampled(uint64_t k) {
    if (!tally_ || GifSampleRetrace(nextSample_) != k) return false;
    ++nextSample_;
    return true;
  }
  static constexpr size_t kFrameWidth = 320, kFramePixels = kFrameBytes;
  // Which colours pixels changed to from one sampled frame to the next.
  void TallyChanges(const FrameView& frame) {
    if (frame.blanked) return;
    if (shown_.empty()) {
      shown_.assign(frame.pixels, frame.pixels + kFramePixels);
      return;
    }
    bool changed[256] = {};
    for (size_t row = 0; row < kFramePixels; row += kFrameWidth) {
      const uint8_t* now = frame.pixels + row;
      uint8_t* was = &shown_[row];
      if (std::memcmp(now, was, kFrameWidth) == 0) continue;
      for (size_t x = 0; x < kFrameWidth; x += 8) {
        if (std::memcmp(now + x, was + x, 8) == 0) continue;
        for (size_t k = x; k < x + 8; ++k) changed[now[k]] |= now[k] != was[k];
      }
      std::memcpy(was, now, kFrameWidth);
    }
    for (int i = 0; i < 256; ++i) {
      if (changed[i]) firstChange_.try_emplace(table_[i], nextSample_);
    }
  }
  uint64_t FirstChange(uint32_t colour) const {
    auto it = firstChange_.find(colour);
    return it == firstChange_.end() ? UINT64_MAX : it->second;
  }
  Use& Count(const std::vector<uint32_t>& table) {
    auto [it, fresh] = tables_.try_emplace(table);
    if (fresh) it->second.order = long(tables_.size());
    ++it->second.count;
    return it->second;
  }
  bool tally_;
  uint64_t nextSample_ = 0;
  std::vector<uint32_t> table_, textTable_;
  std::map<std::vector<uint32_t>, Use> tables_;
  Use* last_ = nullptr;                       // the tally of the last graphics frame's table
  std::vector<uint8_t> shown_;                // the last sampled frame's pixels
  std::map<uint32_t, uint64_t> firstChange_;  // the first sample that changed pixels to each colour
  uint8_t lastPalette_[kPaletteBytes];
  bool lastBlanked_ = false;
};

// The second run of a GIF. It must pick the same retraces as DryRun::Sampled, or the global table
// would be chosen from frames that are not shown.
class GifSink final : public ViewerSink {
 public:
  GifSink(GifWriter& gif, Progress& progress) : gif_(gif), progress_(progress) {}
  void OnGraphics(uint64_t k, const FrameView& frame) override {
    progress_.Update(k);
    if (GifSampleRetrace(next_) != k) return;
    ++next_;
    GraphicsImage(frame, image_);
    gif_.AddFrame(image_, kGifCentiseconds);
  }
  void OnText(uint64_t k, const TextPicture& text) override {
    progress_.Update(k);
    if (GifSampleRetrace(next_) != k) return;
    ++next_;
    // The text picture does not change during the hold, so one conversion serves all its frames.
    if (textImage_.pixels.empty()) TextImage(text, textImage_);
    gif_.AddFrame(textImage_, kGifCentiseconds);
  }

 private:
  GifWriter& gif_;
  Progress& progress_;
  uint64_t next_ = 0;
  RecordedImage image_, textImage_;
};

class VideoSink final : public ViewerSink {
 public:
  VideoSink(ByteQueue& video, Progress& progress) : video_(video), progress_(progress) {}
  void OnGraphics(uint64_t k, const FrameView& frame) override {
    progress_.Update(k);
    GraphicsImage(frame, image_);
    ToRgb24(image_, kVideoWidth, kVideoHeight, rgb_);
    video_.Write(rgb_.data(), rgb_.size());
  }
  void OnText(uint64_t k, const TextPicture& text) override {
    progress_.Update(k);
    if (textRgb_.empty()) {
      TextImage(text, image_);
      ToRgb24(image_, kVideoWidth, kVideoHeight, textRgb_);
    }
    video_.Write(textRgb_.data(), textRgb_.size());
  }

 private:
  ByteQueue& video_;
  Progress& progress_;
  RecordedImage image_;
  std::vector<uint8_t> rgb_, textRgb_;
};

class Rgb24Sink final : public ViewerSink {
 public:
  Rgb24Sink(ByteQueue& out, int scale, Progress& progress) : out_(out), scale_(scale), progress_(progress) {}
  void OnGraphics(uint64_t k, const FrameView& frame) override {
    progress_.Update(k);
    GraphicsImage(frame, image_);
    ToRgb24(image_, 320 * scale_, 200 * scale_, rgb_);
    out_.Write(rgb_.data(), rgb_.size());
  }

 private:
  ByteQueue& out_;
  int scale_;
  Progress& progress_;
  RecordedImage image_;
  std::vector<uint8_t> rgb_;
};

// The still: a chosen retrace, or the first after the fade-in, which is 64
// retraces after the first one shown (a fade makes 64 steps, one a retrace).
class StillSink final : public ViewerSink {
 public:
  explicit StillSink(std::optional<uint64_t> at) : at_(at) {}
  void OnGraphics(uint64_t k, const FrameView& frame) override {
    if (taken_) return;
    if (firstShown_ == 0 && !frame.blanked) firstShown_ = k;
    // Retraces are numbered from 1, so a want of 0 matches none while the screen is still blanked.
    // If retrace 10 is the first one shown, the default still is retrace 74.
    uint64_t want = at_ ? *at_ : (firstShown_ ? firstShown_ + 64 : 0);
    GraphicsImage(frame, image_);  // the latest, should the run end first
    if (k == want) taken_ = true;
  }
  void OnText(uint64_t k, const TextPicture& text) override {
    // Text is taken only for an explicit time; the default still comes from the graphics.
    if (taken_ || !at_ || k != *at_) return;
    TextImage(text, image_);
    taken_ = true;
  }
  bool taken() const { return taken_; }
  const RecordedImage& image() const { return image_; }

 private:
  std::optional<uint64_t> at_;
  uint64_t firstShown_ = 0;
  bool taken_ = false;
  RecordedImage image_;
};

class FramesSink final : public ViewerSink {
 public:
  FramesSink(OutputFolder& folder, Progress& progress) : folder_(folder), progress_(progress) {}
  void OnGraphics(uint64_t k, const FrameView& frame) override {
    progress_.Update(k);
    GraphicsImage(frame, image_);
    char name[48];
    // The zeros make names sort in playing order: retrace 12 becomes frame-000012.png. The buffer
    // has room for the longest 64-bit number too.
    std::snprintf(name, sizeof name, "frame-%06llu.png", (unsigned long long)k);
    // Thousands of frames: the fastest packing, barely larger than the best.
    std::vector<uint8_t> png = EncodePng(image_, true, 2);
    folder_.Write(name, png.data(), png.size());
  }

 private:
  OutputFolder& folder_;
  Progress& progress_;
  RecordedImage image_;
};

// How many retraces the run will have, for the progress bar; a run of its
// own, so only made when there is a terminal to show the bar on.
uint64_t CountForProgress(const IntroOptions& intro, const TimelineOptions& t, bool graphicsOnly) {
  // A total of 0 makes Progress::Update return without drawing.
  if (!isatty(STDERR_FILENO)) return 0;
  DryRun dry(false);
  TimelineResult counted = RunTimeline(intro, t, dry);
  return graphicsOnly ? counted.graphicsFrames : counted.total();
}

// Without text the hold time is 0, so RunTimeline makes no calls to OnText. Sinks that handle
// graphics only depend on this.
TimelineOptions TimelineFor(const RecordOptions& record, bool withText) {
  TimelineOptions t;
  t.keyAt = record.keyAt;
  t.breakAt = record.breakAt;
  t.holdText = withText ? record.holdText : 0;
  t.duration = record.duration;
  return t;
}

int RecordGif(const Recording& r, OutputFile& out) {
  const IntroOptions& intro = r.intro;
  const TimelineOptions& t = r.timeline;
  DryRun dry(true);
  TimelineResult counted = RunTimeline(intro, t, dry);
  if (counted.total() == 0) return NothingToRecord(counted, out.IsStdout());
  Progress progress(counted.total());
  GifWriter gif(out, kGifWidth, kGifHeight, dry.MostUsed(), HelperThreads(kGifThreads));
  GifSink sink(gif, progress);
  TimelineResult result = RunTimeline(intro, t, sink);
  gif.Finish();
  progress.Finish();
  out.Commit();
  PassOnRuntimeOutput(result, out.IsStdout());
  return result.exitCode;
}

int RecordVideo(const Recording& r, OutputFile& out) {
  const IntroOptions& intro = r.intro;
  const TimelineOptions& t = r.timeline;
  uint64_t total = CountForProgress(intro, t, false);
  FfmpegEncoder video(r.format, kVideoWidth, kVideoHeight, out);
  Progress progress(total);
  // The frames made on a helper thread while this one hands them to ffmpeg.
  TimelineResult result;
  RunOverlapped(
      [&](ByteQueue& queue) {
    VideoSink sink(queue, progress);
    result = RunTimeline(intro, t, sink);
      },
      [&](const uint8_t* data, size_t size) {
    CheckInterrupted();
    video.Write(data, size);
  });
  progress.Finish();
  if (result.total() == 0) return NothingToRecord(result, false);
  video.Finish();
  out.Commit();
  PassOnRuntimeOutput(result, false);
  return result.exitCode;
}

int RecordRgb24(const Recording& r, OutputFile& out) {
  const IntroOptions& intro = r.intro;
  const TimelineOptions& t = r.timeline;
  int scale = r.record.scale;
  Progress progress(CountForProgress(intro, t, true));
  TimelineResult result;
  RunOverlapped(
      [&](ByteQueue& queue) {
    Rgb24Sink sink(queue, scale, progress);
    result = RunTimeline(intro, t, sink);
      },
      [&](const uint8_t* data, size_t size) { out.Write(data, size); });
  progress.Finish();
  if (result.total() == 0) return NothingToRecord(result, out.IsStdout());
  out.Commit();
  PassOnRuntimeOutput(result, out.IsStdout());
  return result.exitCode;
}

int RecordStill(const Recording& r, OutputFile& out) {
  const IntroOptions& intro = r.intro;
  const TimelineOptions& t = r.timeline;
  std::optional<double> at = r.record.at;
  std::optional<uint64_t> k;
  if (at) k = std::max<uint64_t>(1, SecondsToTicks(*at) / kTicksPerRetrace);
  StillSink sink(k);
  TimelineResult result = RunTimeline(intro, t, sink);
  if (sink.image().pixels.empty()) return NothingToRecord(result, out.IsStdout());
  if (at && !sink.taken()) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "--at %.3f is after the end of the recording (%.3f s)", *at,
                  double(result.total() + 1) * kTicksPerRetrace / kTicksPerSecond);
    throw UsageError(buf);
  }
  std::vector<uint8_t> png = EncodePng(sink.image(), true, 9);
  out.Write(png.data(), png.size());
  out.Commit();
  PassOnRuntimeOutput(result, out.IsStdout());
  return result.exitCode;
}

int RecordFrames(const Recording& r) {
  const IntroOptions& intro = r.intro;
  const TimelineOptions& t = r.timeline;
  OutputFolder folder(r.record.framesDir);
  uint64_t total = CountForProgress(intro, t, true);
  Progress progress(total);
  FramesSink sink(folder, progress);
  TimelineResult result = RunTimeline(intro, t, sink);
  progress.Finish();
  if (result.total() == 0) return NothingToRecord(result, false);
  folder.Commit();
  PassOnRuntimeOutput(result, false);
  return result.exitCode;
}

// The door's stream: written as it is, the information screen last, for a
// board's display command to show.
int RecordAnsi(const Recording& r, OutputFile& out) {
  const IntroOptions& intro = r.intro;
  const RecordOptions& record = r.record;
  DoorStreamOptions options;
  options.keyAt = record.keyAt;
  if (record.baud) options.baud = *record.baud;
  options.utf8 = !record.charset.empty() && record.charset != "cp437";
  DoorStream stream = MakeDoorStream(intro, options);
  TimelineResult result;
  result.exitCode = stream.exitCode;
  result.runtimeOutput = stream.runtimeOutput;
  if (stream.framesBegun == 0) return NothingToRecord(result, out.IsStdout());
  out.Write(stream.bytes.data(), stream.bytes.size());
  out.Commit();
  PassOnRuntimeOutput(result, out.IsStdout());
  return stream.exitCode;
}

// Videos are written through a file of their own, by a program that may not
// be there: refused before anything is opened.
void CheckVideo(const RecordOptions& record) {
  if (record.out == "-") throw UsageError("a video cannot be written to standard output; give a file name");
  if (FindProgram("ffmpeg").empty()) {
    throw FileError("videos are made by the ffmpeg program, which is not installed (on Debian: apt install ffmpeg)");
  }
}

// A recording format as `record` knows it. Everything the command says of
// formats is made from the table below: the choices of --format, the help,
// which extension of --out says which format, and the refusals.
struct Format {
  const char* name = nullptr;                             // for --format (the frames share the still's)
  std::vector<std::string> extensions{};                  // of --out that choose it; messages name the first
  const char* summary = nullptr;                          // what the command's help says it makes; nullptr: said before
  const char* what = nullptr;                             // how refusals name it: "--at is for a PNG still"
  bool withText = false;                                  // ends on the information screen (--hold-text)
  std::vector<std::string> takes{};                       // the options that are for this format alone
  std::vector<std::string> refuses{};                     // the options it cannot honour,
  const char* refusal = nullptr;                          //   and why: "--duration does not go with ..."
  void (*check)(const RecordOptions&) = nullptr;          // what it needs before the output opens; throws
  int (*write)(const Recording&, OutputFile&) = nullptr;  // into --out
  int (*writeFolder)(const Recording&) = nullptr;         // or into --frames DIR
};

// Where neither --format nor an extension says: raw records, as ever.
constexpr const char* kDefaultFormat = "raw";

// In the order the command's help tells of them (--format lists the
// default first, the messages last).
const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {.name = "gif", .extensions = {"gif"}, .summary = "a GIF", .what = "a GIF", .withText = true, .write = RecordGif},
      {.name = "png",
       .extensions = {"png"},
       .summary = "a PNG still or frames",
       .what = "a PNG still",
       .withText = true,
       .takes = {"--at"},
       .write = RecordStill},
      // --frames DIR; the still's summary says it for both.
      {.name = "png", .what = "PNG files", .writeFolder = RecordFrames},
      {.name = "mp4",
       .extensions = {"mp4"},
       .summary = "a video through ffmpeg",
       .what = "a video",
       .withText = true,
       .check = CheckVideo,
       .write = RecordVideo},
      {.name = "webm",
       .extensions = {"webm"},
       .summary = "a video through ffmpeg",
       .what = "a video",
       .withText = true,
       .check = CheckVideo,
       .write = RecordVideo},
      {.name = "mkv",
       .extensions = {"mkv"},
       .summary = "a video through ffmpeg",
       .what = "a video",
       .withText = true,
       .check = CheckVideo,
       .write = RecordVideo},
      {.name = "rgb24",
       .extensions = {"rgb", "rgb24"},
       .summary = "raw RGB",
       .what = "--format rgb24",
       .takes = {"--scale"},
       .write = RecordRgb24},
      {.name = "raw",
       .extensions = {"raw"},
       .summary = "raw records",
       .what = "raw records",
       .write = [](const Recording& r, OutputFile& out) { return RecordRaw(r.intro, r.timeline, out); }},
      {.name = "ans",
       .extensions = {"ans"},
       .summary = "the door's ANSI stream for a board to show",
       .what = "an ANSI stream (.ans)",
       .takes = {"--baud", "--charset"},
       .refuses = {"--break-at", "--duration"},
       .refusal = "does not go with an ANSI stream, which holds the whole run as the door sends it",
       .write = RecordAnsi},
  };
  return formats;
}

// The options that only some formats take, or that some refuse, in the
// order they are looked at, and whether they were given.
struct FormatOption {
  const char* name;
  bool (*given)(const RecordOptions&);
};
const FormatOption kFormatOptions[] = {
    {"--scale", [](const RecordOptions& r) { return r.scale != 1; }},
    {"--at", [](const RecordOptions& r) { return r.at.has_value(); }},
    {"--baud", [](const RecordOptions& r) { return r.baud.has_value(); }},
    {"--charset", [](const RecordOptions& r) { return !r.charset.empty(); }},
    {"--break-at", [](const RecordOptions& r) { return r.breakAt.has_value(); }},
    {"--duration", [](const RecordOptions& r) { return r.duration.has_value(); }},
};

bool Holds(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// The format --format names, written to --out.
const Format* Named(const std::string& name) {
  for (const Format& format : Formats()) {
    if (format.name == name && format.write) return &format;
  }
  return nullptr;
}

// The format of an output whose name ends in ".EXT".
const Format* WithExtension(const std::string& ext) {
  for (const Format& format : Formats()) {
    if (Holds(format.extensions, ext)) return &format;
  }
  return nullptr;
}

// ".gif, .png, ... or .raw": the default last, as the fallback it is.
std::string ExtensionList() {
  std::vector<std::string> extensions;
  for (const Format& format : Formats()) {
    if (!format.extensions.empty() && format.name != std::string(kDefaultFormat)) {
      extensions.push_back("." + format.extensions.front());
    }
  }
  extensions.push_back("." + Named(kDefaultFormat)->extensions.front());
  return cli::Alternatives(extensions);
}

// The format a recording is written in: --frames, --format, or else the
// extension of the output. Throws UsageError when none says, or they do
// not fit together.
const Format& ChooseFormat(const RecordOptions& record) {
  if (!record.framesDir.empty()) {
    const Format& folder = *std::find_if(Formats().begin(), Formats().end(),
                                         [](const Format& format) { return format.writeFolder != nullptr; });
    if (!record.format.empty() && record.format != folder.name) {
      throw UsageError(std::string("--frames writes ") + folder.what + "; --format " + record.format +
                       " does not go with it");
    }
    return folder;
  }
  if (!record.format.empty()) {
    const Format* format = Named(record.format);
    if (format == nullptr) throw UsageError("unknown format '" + record.format + "'");
    return *format;
  }
  std::string ext = Extension(record.out);
  if (record.out == "-" || ext.empty()) return *Named(kDefaultFormat);
  const Format* format = WithExtension(ext);
  if (format == nullptr) {
    throw UsageError("cannot tell the format of '" + record.out + "' from its name; use " + ExtensionList() +
                     ", or say --format");
  }
  return *format;
}

// Refuses an option that is another format's alone, or that this one
// cannot honour.
void CheckFormatOptions(const Format& format, const RecordOptions& record) {
  for (const FormatOption& option : kFormatOptions) {
    if (!option.given(record) || Holds(format.takes, option.name)) continue;
    for (const Format& owner : Formats()) {
      if (Holds(owner.takes, option.name)) throw UsageError(std::string(option.name) + " is for " + owner.what);
    }
  }
  for (const FormatOption& option : kFormatOptions) {
    if (option.given(record) && Holds(format.refuses, option.name)) {
      throw UsageError(std::string(option.name) + " " + format.refusal);
    }
  }
}

int RecordIn(const Format& format, const IntroOptions& intro, const RecordOptions& record) {
  Recording run{intro, record, TimelineFor(record, format.withText), format.name};
  if (format.check) format.check(record);
  if (format.writeFolder) return format.writeFolder(run);
  OutputFile out(record.out);
  out.OnShortWrite(CheckInterrupted);
  return format.write(run, out);
}

}  // namespace

std::vector<std::string> RecordFormatNames() {
  std::vector<std::string> names{kDefaultFormat};
  for (const Format& format : Formats()) {
    if (!Holds(names, format.name)) names.emplace_back(format.name);
  }
  return names;
}

std::string RecordFormatSummary() {
  std::vector<std::string> said;
  for (const Format& format : Formats()) {
    if (format.summary != nullptr && (said.empty() || said.back() != format.summary)) said.emplace_back(format.summary);
  }
  std::string summary;
  for (size_t i = 0; i < said.size(); ++i) {
    summary += (i == 0 ? "" : i + 1 == said.size() ? ", or " : ", ") + said[i];
  }
  return summary;
}

void CheckOutput(const IntroOptions& intro, const RecordOptions& record) {
  RefuseTerminalOutput(record.out);
  RefuseWritingOver(record.out, intro.picture, "the picture the run shows (--picture " + intro.picture + ")");
  RefuseWritingOver(record.out, intro.info, "the information screen the run shows (--info " + intro.info + ")");
}

int RecordGifTo(const IntroOptions& intro, const RecordOptions& record, OutputFile& out) {
  return RecordGif({intro, record, TimelineFor(record, true), "gif"}, out);
}

int Record(const IntroOptions& intro, const RecordOptions& record) {
  const Format& format = ChooseFormat(record);
  CheckOutput(intro, record);
  if (record.framesDir.empty() == record.out.empty()) {
    throw UsageError("give either --out FILE or --frames DIR");
  }
  CheckFormatOptions(format, record);
  return RunInterruptible([&] {
    int code = RecordIn(format, intro, record);
    FlushStandardOutput();
    return code;
  });
}

}  // namespace yex
