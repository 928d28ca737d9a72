// An animated GIF of indexed frames, its header written through giflib and
// its pixels by a coder of our own: each frame with the colours in force
// (the global table, each colour once, or a table of the frame's own of just
// the colours it draws where the global one lacks one), only the rectangle
// that changed, in the fewest bits its entries need, the pixels that kept
// their colour transparent or in that colour (whichever packs smaller), and
// identical frames merged into one of longer delay. Frames are compared at
// the size they come in and packed on helper threads; the bytes are the
// same whatever the number of threads.
#ifndef YEX_FRONT_RECORD_DETAIL_GIF_WRITER_H
#define YEX_FRONT_RECORD_DETAIL_GIF_WRITER_H

#include <array>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "files/output_file.h"
#include "front/record/detail/images.h"

struct GifFileType;

namespace yex {

// A frame as it is stored: the rectangle's pixels, drawn at (left, top).
struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> table;  // empty: the global table
  std::vector<uint8_t> own;     // where transparent: each pixel's own colour (transparent where none); or empty
  int codeBits = 8;             // bits of the smallest table that holds every entry stored
  int delay = 0;
  int transparent = -1;  // the index that keeps what is shown, or -1
};

class GifEncoders;

// How a frame's pixels are compressed: by our own coder, or by giflib's,
// kept to measure ours against: it packs each frame once (the kept pixels
// in their own colour where they can be), with the table's code size, and
// clears a full table at once, so its GIFs are larger; they show the same.
enum class GifPacking { Own, Giflib };

class GifWriter {
 public:
  // `global` is the colour table most frames use (at most 256 entries).
  // `threads` is how many helper threads pack the frames.
  GifWriter(OutputFile& out, int width, int height, const std::vector<uint32_t>& global, int threads = 1,
            GifPacking packing = GifPacking::Own);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // The next frame, shown for `centiseconds` at the writer's size, as
  // ScaleImage would scale it.
  void AddFrame(const RecordedImage& frame, int centiseconds);
  // Writes the last frame and the trailer.
  void Finish();

  // Frames written so far (merged frames count once).
  long framesWritten() const { return written_; }

 private:
  struct Box {
    int x0, y0, x1, y1;
    bool Empty() const { return x1 < 0; }
  };
  // Nearest-neighbour scaling from a size to the writer's: the column and
  // row of each pixel shown, and the first pixel shown of each column and
  // row (a size no larger than the writer's shows every one).
  struct Scaling {
    std::vector<int> column, row, firstOfColumn, firstOfRow;
  };
  using Colours = std::array<bool, 256>;  // which table entries are in use
  std::pair<const RecordedImage*, const RecordedImage*> Compared(const RecordedImage& frame);
  const Scaling& ScalingFrom(int width, int height);
  Box WholeBox(const RecordedImage& frame, Colours& used);
  Box ChangedBox(const RecordedImage& frame, const RecordedImage& shown, Colours& used, long& changed);
  bool DistinctColours(const std::vector<uint32_t>& table);
  const std::array<int, 256>& GlobalEntries(const std::vector<uint32_t>& table);
  int ChoosePalette(const std::vector<uint32_t>& table, const Colours& used, bool keep, uint8_t* remap);
  void Store(const RecordedImage& frame, const Box& box, bool whole, const uint8_t* remap, int transparent);
  void Flush();
  void WriteDone(size_t waiting);
  void Drain();
  void Check(int status, const char* what);

  OutputFile& out_;
  int width_, height_;
  std::vector<uint32_t> globalTable_;  // the global table as written: each colour once, then black
  size_t distinct_ = 0;                // how many colours it holds
  int globalBits_ = 1;
  std::vector<uint32_t> entriesOf_;  // the last table GlobalEntries looked up
  std::array<int, 256> entries_{};
  std::array<int, 256> own_{};  // the entry stored that shows each of the frame's, or the transparent one
  RecordedImage shown_;         // what is shown: this, scaled to the writer's size
  RecordedImage scaledFrame_, scaledShown_, padded_;
  std::map<std::pair<int, int>, Scaling> scalings_;
  std::vector<uint32_t> checkedTable_;  // the last table DistinctColours looked at
  bool checkedDistinct_ = false;
  bool first_ = true;
  bool pendingValid_ = false;
  GifFrame pending_;
  GifFileType* gif_ = nullptr;  // the header and the trailer
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> marks_;      // of the frame as compared: which pixels changed
  std::vector<uint8_t> rowMarked_;  // which rows have a mark
  std::unique_ptr<GifEncoders> encoders_;
  std::deque<std::future<std::vector<uint8_t>>> packed_;  // in the order of the frames
  size_t inFlight_;
  long written_ = 0;
};

// The smallest power of two, at least 2, that holds `entries`.
int GifTableSize(int entries);

}  // namespace yex

#endif
