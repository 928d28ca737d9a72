#include "front/record/raw.h"

#include <cstdio>

#include "render/ansi_text.h"
#include "files/output_file.h"
#include "front/record/timeline.h"
#include "intro/intro.h"
#include "runtime/runtime.h"
#include "vga/buffers.h"
#include "pc/adapter.h"
#include "pc/effect_frames.h"

namespace yex {

namespace {

// Leaves a run whose recording has reached its length.
struct RecordingFull {};

class RawRecorder final : public FrameSink {
 public:
  RawRecorder(OutputFile& out, uint64_t cap) : out_(out), cap_(cap) {}
  void OnRetrace(uint64_t, const FrameView& frame) override {
    CheckInterrupted();
    if (written_ == cap_) throw RecordingFull{};
    ++written_;
    out_.Write(frame.pixels, kFrameBytes);
    out_.Write(frame.palette, kPaletteBytes);
    uint8_t flags = frame.blanked ? 1 : 0;
    out_.Write(&flags, 1);
  }

 private:
  OutputFile& out_;
  uint64_t cap_;
  uint64_t written_ = 0;
};

}  // namespace

int RecordRaw(const IntroOptions& intro, const RecordOptions& record) {
  OutputFile out(record.out);
  Machine machine(MakeVirtualClock(), ConfigFor(intro));
  uint64_t cap = record.duration ? SecondsToRetraces(*record.duration) : UINT64_MAX;
  RawRecorder recorder(out, cap);
  machine.AddFrameSink(&recorder);
  AnsiTextWriter text(stdout, ColorModeFromEnvironment());
  if (!out.IsStdout()) machine.AddTextSink(&text);
  machine.captureStdout = out.IsStdout();
  machine.ScheduleKey(SecondsToTicks(record.keyAt), 0x1C0D);  // Enter
  if (record.breakAt) machine.ScheduleBreak(SecondsToTicks(*record.breakAt));
  int code = 0;
  try {
    code = machine.Run();
  } catch (const RecordingFull&) {
  }
  out.Commit();
  // The runtime's own report still reaches the user when the recording
  // holds standard output.
  if (out.IsStdout() && !machine.StdoutCapture().empty()) {
    std::fputs(machine.StdoutCapture().c_str(), stderr);
  }
  return code;
}

void DumpFrames(const DumpOptions& dump) {
  OutputFile out(dump.out);
  IntroOptions intro;
  intro.effect = dump.effect;
  intro.blue = dump.blue;
  intro.seed = 0;
  RunEffectFrames(ConfigFor(intro), dump.frames, [&](long) {
    out.Write(DisplayMemory, kFrameBytes);
    out.Write(model::TheAdapter.palette, kPaletteBytes);
  });
  out.Commit();
}

}  // namespace yex
