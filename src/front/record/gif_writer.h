// An animated GIF of indexed frames, written through giflib: each frame with
// the colours in force, a local colour table only where they differ from the
// global one, only the rectangle that changed, and identical frames merged
// into one of longer delay.
#ifndef YEX_FRONT_RECORD_GIF_WRITER_H
#define YEX_FRONT_RECORD_GIF_WRITER_H

#include <array>
#include <cstdint>
#include <vector>

#include "files/output_file.h"
#include "front/record/images.h"

struct GifFileType;

namespace yex {

class GifWriter {
 public:
  // `global` is the colour table most frames use (at most 256 entries).
  GifWriter(OutputFile& out, int width, int height, const std::vector<uint32_t>& global);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // The next frame, of the writer's size, shown for `centiseconds`.
  void AddFrame(const RecordedImage& frame, int centiseconds);
  // Writes the last frame and the trailer.
  void Finish();

  // Frames written so far (merged frames count once).
  long framesWritten() const { return written_; }

 private:
  struct Pending {
    bool valid = false;
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> table;  // empty: the global table
    int delay = 0;
    int transparent = -1;  // the index that keeps what is shown, or -1
  };
  struct Box {
    int x0, y0, x1, y1;
    bool Empty() const { return x1 < 0; }
  };
  using Colours = std::array<bool, 256>;  // which table entries are in use
  Box ChangedBox(const RecordedImage& frame);
  bool StartPending(const RecordedImage& frame, const Box& box, bool whole, Colours& used);
  const std::vector<uint32_t>& ChooseTable(const std::vector<uint32_t>& table, Colours& used);
  int GlobalEntryFor(uint32_t colour, int index) const;
  int MakeUnchangedTransparent(const Colours& used, size_t entries);
  void Flush();
  void Drain();
  void Check(int status, const char* what);

  OutputFile& out_;
  int width_, height_;
  std::vector<uint32_t> global_;
  int globalBlack_ = -1;  // an entry of the global table that is black
  std::vector<uint8_t> lastPixels_;  // what is shown: these through lastTable_
  std::vector<uint32_t> lastTable_;
  bool first_ = true;
  Pending pending_;
  GifFileType* gif_ = nullptr;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> changed_;  // of the pending rectangle
  std::vector<uint8_t> diff_;     // of the whole frame
  long written_ = 0;
};

// The smallest power of two, at least 2, that holds `entries`.
int GifTableSize(int entries);

}  // namespace yex

#endif
