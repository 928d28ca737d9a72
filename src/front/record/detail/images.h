// Indexed images as the recorders write them, and the conversions from what
// the adapter and the text screen hold.
#ifndef YEX_FRONT_RECORD_DETAIL_IMAGES_H
#define YEX_FRONT_RECORD_DETAIL_IMAGES_H

#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "front/record/timeline.h"

namespace yex {

// Palette indices and the colours (0xRRGGBB) they stand for.
struct RecordedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> table;
};

// A graphics frame as a viewer saw it, 320x200: the frame's indices, and the
// colour table at 8 bits a level, all black while blanked.
void GraphicsImage(const FrameView& frame, RecordedImage& out);
// Its colour table alone.
void GraphicsTable(const FrameView& frame, std::vector<uint32_t>& table);

// The information screen as indices into the colours it uses.
void TextImage(const TextPicture& text, RecordedImage& out);

// Nearest-neighbour scaling to width x height; the table is kept.
void ScaleImage(const RecordedImage& in, int width, int height, RecordedImage& out);

// Packed 8-bit RGB, three bytes a pixel.
void ToRgb24(const RecordedImage& image, std::vector<uint8_t>& rgb);
// The same scaled to width x height as ScaleImage scales, in one pass where
// the size is a whole multiple of the image's.
void ToRgb24(const RecordedImage& image, int width, int height, std::vector<uint8_t>& rgb);

// An indexed PNG with the table as its palette. `aspect43` records that the
// image is meant to be shown at 4:3 (pixels 5 wide for 6 high, as a VGA
// shows 320x200 and 640x400). `level` is zlib's, 1 (fastest) to 9 (smallest).
std::vector<uint8_t> EncodePng(const RecordedImage& image, bool aspect43, int level);

}  // namespace yex

#endif
