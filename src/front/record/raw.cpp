/*
 * Writes display memory and colour table as binary records of a fixed size, without a header. A
 * recorded run is made on a helper thread, where a sink puts the bytes of each graphics retrace
 * into a queue, while the calling thread takes them out and writes them. A dump writes straight
 * from the adapter's memory. Both commit the output last, so a failure on the way leaves it
 * uncommitted.
 */
#include "front/record/raw.h"

#include <cstdio>

#include "cli/parse.h"
#include "files/output_file.h"
#include "front/record/detail/pipeline.h"
#include "pc/adapter.h"
#include "pc/effect_frames.h"
#include "render/ansi_text.h"
#include "vga/buffers.h"

namespace yex {

namespace {

class RawSink final : public ViewerSink {
 public:
  explicit RawSink(ByteQueue& out) : out_(out) {}
  void OnGraphics(uint64_t, const FrameView& frame) override {
    // The queue copies the bytes, so it keeps no pointer into the frame. The flag byte makes a
    // record one byte longer than one of DumpFrames.
    out_.Write(frame.pixels, kFrameBytes);
    out_.Write(frame.palette, kPaletteBytes);
    uint8_t flags = frame.blanked ? 1 : 0;
    out_.Write(&flags, 1);
  }

 private:
  ByteQueue& out_;
};

}  // namespace

void RefuseTerminalOutput(const std::string& out) {
  if (std::string refusal = cli::TerminalOutputRefusal(out); !refusal.empty()) throw UsageError(refusal);
}

void CheckDumpOutput(const std::string& picture, const DumpOptions& dump) {
  RefuseTerminalOutput(dump.out);
  RefuseWritingOver(dump.out, picture, "the picture the run shows (--picture " + picture + ")");
}

int RecordRaw(const IntroOptions& intro, const TimelineOptions& timeline, OutputFile& out) {
  AnsiTextWriter text(stdout, ColorModeFromEnvironment(), TextCharsFromLocale());
  TimelineOptions t = timeline;
  t.holdText = 0;
  // With the recording on standard output, text sent there would land among the records.
  if (!out.IsStdout()) t.text = &text;
  // The run on a helper thread, the writes on this one, in large buffers.
  TimelineResult result;
  RunOverlapped(
      [&](ByteQueue& queue) {
    RawSink sink(queue);
    // Set on the helper thread and read only after RunOverlapped has joined it, so it needs no
    // lock.
    result = RunTimeline(intro, t, sink);
    // What failed in writing the text is known on this thread.
    if (t.text != nullptr) FlushStandardOutput();
      },
      [&](const uint8_t* data, size_t size) { out.Write(data, size); });
  if (result.total() == 0) return NothingToRecord(result, out.IsStdout());
  out.Commit();
  PassOnRuntimeOutput(result, out.IsStdout());
  return result.exitCode;
}

int DumpFrames(const DumpOptions& dump, const IntroArt& art) {
  RefuseTerminalOutput(dump.out);
  return RunInterruptible([&] {
    OutputFile out(dump.out);
    out.OnShortWrite(CheckInterrupted);
    IntroOptions intro;
    intro.effect = dump.effect;
    intro.blue = dump.blue;
    intro.seed = 0;
    intro.art = art;
    RunEffectFrames(ConfigFor(intro), dump.frames, [&](long) {
      // Looked at for each frame, so that a long dump can be stopped between two records.
      CheckInterrupted();
      out.Write(DisplayMemory, kFrameBytes);
      out.Write(model::TheAdapter.palette, kPaletteBytes);
    });
    out.Commit();
    return 0;
  });
}

}  // namespace yex
