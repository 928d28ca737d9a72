#include "front/record/recorder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

#include "files/output_file.h"
#include "front/record/door_stream.h"
#include "front/record/gif_writer.h"
#include "front/record/images.h"
#include "front/record/pipeline.h"
#include "front/record/timeline.h"
#include "front/record/video.h"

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

uint64_t GifSampleRetrace(uint64_t j) { return 1 + j * kTicksPerGifFrame / kTicksPerRetrace; }

// Video: every retrace at 640x400, shown at 4:3.
constexpr int kVideoWidth = 640, kVideoHeight = 400;

std::string Extension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = base.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

const std::map<std::string, RecordFormat> kFormats{
    {"raw", RecordFormat::Raw}, {"gif", RecordFormat::Gif},   {"png", RecordFormat::Png},
    {"mp4", RecordFormat::Mp4}, {"webm", RecordFormat::Webm}, {"mkv", RecordFormat::Mkv},
    {"rgb24", RecordFormat::Rgb24}, {"ans", RecordFormat::Ans}};

// Counts the retraces of a run, and tallies the colour tables its GIF frames
// would show, so that the GIF's global table is the one used most. A table
// is made only where the palette (or the blanking) changed since the last
// frame tallied; the pixels are not looked at.
class DryRun final : public ViewerSink {
 public:
  explicit DryRun(bool tallyGif) : tally_(tallyGif) {}
  void OnGraphics(uint64_t k, const FrameView& frame) override {
    if (!Sampled(k)) return;
    if (last_ != nullptr && frame.blanked == lastBlanked_ &&
        std::memcmp(frame.palette, lastPalette_, kPaletteBytes) == 0) {
      ++last_->count;
      return;
    }
    lastBlanked_ = frame.blanked;
    std::memcpy(lastPalette_, frame.palette, kPaletteBytes);
    GraphicsTable(frame, table_);
    last_ = &Count(table_);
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
    return best ? *best : std::vector<uint32_t>(256, 0);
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
  Use* last_ = nullptr;  // the tally of the last graphics frame's table
  uint8_t lastPalette_[kPaletteBytes];
  bool lastBlanked_ = false;
};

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
    ScaleImage(image_, kVideoWidth, kVideoHeight, scaled_);
    ToRgb24(scaled_, rgb_);
    video_.Write(rgb_.data(), rgb_.size());
  }
  void OnText(uint64_t k, const TextPicture& text) override {
    progress_.Update(k);
    if (textRgb_.empty()) {
      TextImage(text, image_);
      ScaleImage(image_, kVideoWidth, kVideoHeight, scaled_);
      ToRgb24(scaled_, textRgb_);
    }
    video_.Write(textRgb_.data(), textRgb_.size());
  }

 private:
  ByteQueue& video_;
  Progress& progress_;
  RecordedImage image_, scaled_;
  std::vector<uint8_t> rgb_, textRgb_;
};

class Rgb24Sink final : public ViewerSink {
 public:
  Rgb24Sink(ByteQueue& out, int scale, Progress& progress) : out_(out), scale_(scale), progress_(progress) {}
  void OnGraphics(uint64_t k, const FrameView& frame) override {
    progress_.Update(k);
    GraphicsImage(frame, image_);
    if (scale_ == 1) {
      ToRgb24(image_, rgb_);
    } else {
      ScaleImage(image_, 320 * scale_, 200 * scale_, scaled_);
      ToRgb24(scaled_, rgb_);
    }
    out_.Write(rgb_.data(), rgb_.size());
  }

 private:
  ByteQueue& out_;
  int scale_;
  Progress& progress_;
  RecordedImage image_, scaled_;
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
    uint64_t want = at_ ? *at_ : (firstShown_ ? firstShown_ + 64 : 0);
    GraphicsImage(frame, image_);  // the latest, should the run end first
    if (k == want) taken_ = true;
  }
  void OnText(uint64_t k, const TextPicture& text) override {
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
  if (!isatty(STDERR_FILENO)) return 0;
  DryRun dry(false);
  TimelineResult counted = RunTimeline(intro, t, dry);
  return graphicsOnly ? counted.graphicsFrames : counted.total();
}

TimelineOptions TimelineFor(const RecordOptions& record, bool withText) {
  TimelineOptions t;
  t.keyAt = record.keyAt;
  t.breakAt = record.breakAt;
  t.holdText = withText ? record.holdText : 0;
  t.duration = record.duration;
  return t;
}

int RecordGif(const IntroOptions& intro, const TimelineOptions& t, OutputFile& out) {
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

int RecordVideo(const IntroOptions& intro, const TimelineOptions& t, OutputFile& out, const std::string& container) {
  uint64_t total = CountForProgress(intro, t, false);
  FfmpegEncoder video(container, kVideoWidth, kVideoHeight, out);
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

int RecordRgb24(const IntroOptions& intro, const TimelineOptions& t, OutputFile& out, int scale) {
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

int RecordStill(const IntroOptions& intro, const TimelineOptions& t, OutputFile& out, std::optional<double> at) {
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

int RecordFrames(const IntroOptions& intro, const TimelineOptions& t, const std::string& dir) {
  OutputFolder folder(dir);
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
int RecordAnsi(const IntroOptions& intro, const RecordOptions& record, OutputFile& out) {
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

int RecordIn(RecordFormat format, const IntroOptions& intro, const RecordOptions& record) {
  bool withText = format == RecordFormat::Gif || format == RecordFormat::Mp4 || format == RecordFormat::Webm ||
                  format == RecordFormat::Mkv || (format == RecordFormat::Png && record.framesDir.empty());
  TimelineOptions t = TimelineFor(record, withText);
  if (!record.framesDir.empty()) return RecordFrames(intro, t, record.framesDir);
  if (format == RecordFormat::Mp4 || format == RecordFormat::Webm || format == RecordFormat::Mkv) {
    if (record.out == "-") throw UsageError("a video cannot be written to standard output; give a file name");
    if (FindProgram("ffmpeg").empty()) {
      throw FileError("videos are made by the ffmpeg program, which is not installed (on Debian: apt install ffmpeg)");
    }
  }
  OutputFile out(record.out);
  out.OnShortWrite(CheckInterrupted);
  switch (format) {
    case RecordFormat::Raw: return RecordRaw(intro, t, out);
    case RecordFormat::Gif: return RecordGif(intro, t, out);
    case RecordFormat::Png: return RecordStill(intro, t, out, record.at);
    case RecordFormat::Rgb24: return RecordRgb24(intro, t, out, record.scale);
    case RecordFormat::Mp4: return RecordVideo(intro, t, out, "mp4");
    case RecordFormat::Webm: return RecordVideo(intro, t, out, "webm");
    case RecordFormat::Mkv: return RecordVideo(intro, t, out, "mkv");
    case RecordFormat::Ans: return RecordAnsi(intro, record, out);
  }
  return 0;
}

}  // namespace

RecordFormat ChooseFormat(const RecordOptions& record) {
  if (!record.framesDir.empty()) {
    if (!record.format.empty() && record.format != "png") {
      throw UsageError("--frames writes PNG files; --format " + record.format + " does not go with it");
    }
    return RecordFormat::Png;
  }
  if (!record.format.empty()) {
    auto it = kFormats.find(record.format);
    if (it == kFormats.end()) throw UsageError("unknown format '" + record.format + "'");
    return it->second;
  }
  // Raw records, as ever, where no extension says otherwise.
  std::string ext = Extension(record.out);
  if (record.out == "-" || ext.empty()) return RecordFormat::Raw;
  if (ext == "rgb") return RecordFormat::Rgb24;
  auto it = kFormats.find(ext);
  if (it == kFormats.end()) {
    throw UsageError("cannot tell the format of '" + record.out +
                    "' from its name; use .gif, .png, .mp4, .webm, .mkv, .rgb, .ans or .raw, or say --format");
  }
  return it->second;
}

void CheckOutput(const IntroOptions& intro, const RecordOptions& record) {
  RefuseTerminalOutput(record.out);
  RefuseWritingOver(record.out, intro.picture, "the picture the run shows (--picture " + intro.picture + ")");
  RefuseWritingOver(record.out, intro.info, "the information screen the run shows (--info " + intro.info + ")");
}

int RecordGifTo(const IntroOptions& intro, const RecordOptions& record, OutputFile& out) {
  return RecordGif(intro, TimelineFor(record, true), out);
}

int Record(const IntroOptions& intro, const RecordOptions& record) {
  RecordFormat format = ChooseFormat(record);
  CheckOutput(intro, record);
  if (record.framesDir.empty() == record.out.empty()) {
    throw UsageError("give either --out FILE or --frames DIR");
  }
  if (record.scale != 1 && format != RecordFormat::Rgb24) throw UsageError("--scale is for --format rgb24");
  if (record.at && (format != RecordFormat::Png || !record.framesDir.empty())) {
    throw UsageError("--at is for a PNG still");
  }
  if (format != RecordFormat::Ans && (record.baud || !record.charset.empty())) {
    throw UsageError(std::string(record.baud ? "--baud" : "--charset") + " is for an ANSI stream (.ans)");
  }
  if (format == RecordFormat::Ans && (record.breakAt || record.duration)) {
    throw UsageError(std::string(record.breakAt ? "--break-at" : "--duration") +
                     " does not go with an ANSI stream, which holds the whole run as the door sends it");
  }
  return RunInterruptible([&] {
    int code = RecordIn(format, intro, record);
    FlushStandardOutput();
    return code;
  });
}

}  // namespace yex
