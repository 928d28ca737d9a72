/*
 * Puts a user's picture and information screen into the art area inside a DOS program's bytes.
 * FindArtArea locates the area by its marker and checks its layout; WithArt then checks the art,
 * and only after that fills the two slots and sets the kind bytes that say whose art each slot
 * holds. A failed check throws before a byte is changed.
 */
#include "front/make/detail/art_area.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dos/art_area.h"
#include "sc5/sc5_file.h"
#include "screen/info_screen.h"

namespace yex {

namespace {

// Little-endian; both bytes must lie inside b, which is not checked here.
uint16_t Word(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// The slot's bytes replaced whole: what a filling before left is cleared.
void PutSlot(std::vector<uint8_t>& exe, size_t at, size_t slotBytes, const std::vector<uint8_t>& bytes) {
  // The bytes must not exceed slotBytes, or the copy would run past the slot. An empty vector
  // leaves the slot all zeros.
  std::fill_n(exe.begin() + std::ptrdiff_t(at), slotBytes, uint8_t(0));
  std::copy(bytes.begin(), bytes.end(), exe.begin() + std::ptrdiff_t(at));
}

}  // namespace

size_t FindArtArea(const std::vector<uint8_t>& exe) {
  const auto marker = ArtAreaMarker, end = ArtAreaMarker + ART_MARKER_BYTES;
  auto at = std::search(exe.begin(), exe.end(), marker, end);
  if (at == exe.end()) throw ArtAreaError("the DOS program has no art area");
  // The search resumes one byte after the first hit. Two markers would leave it unclear which one
  // heads the real area, so that is refused.
  if (std::search(at + 1, exe.end(), marker, end) != exe.end()) {
    throw ArtAreaError("the DOS program has more than one art area marker");
  }
  size_t start = size_t(at - exe.begin());
  // This has to come before the Word calls, which read header fields without a bounds check of
  // their own.
  if (exe.size() - start < ART_AREA_BYTES) throw ArtAreaError("the DOS program's art area is cut short");
  if (Word(exe, start + ART_VERSION_OFFSET) != ART_AREA_VERSION || Word(exe, start + 14) != ART_HEADER_BYTES ||
      Word(exe, start + 16) != ART_PICTURE_BYTES || Word(exe, start + 18) != ART_INFO_BYTES) {
    throw ArtAreaError("the DOS program's art area is of another layout (version " +
                       std::to_string(Word(exe, start + ART_VERSION_OFFSET)) + ")");
  }
  return start;
}

std::vector<uint8_t> WithArt(std::vector<uint8_t> exe, const UserPicture* picture, const std::vector<uint8_t>* info) {
  size_t area = FindArtArea(exe);
  uint8_t pictureKind = ART_PICTURE_OWN, infoKind = ART_INFO_OWN;
  std::vector<uint8_t> none;
  if (picture != nullptr) {
    size_t expected = picture->screenLayout ? size_t(kScreenPictureBytes) : size_t(kSc5Bytes);
    if (picture->bytes.size() != expected) throw ArtAreaError("the picture is not in a layout the DOS program draws");
    pictureKind = picture->screenLayout ? ART_PICTURE_SCREEN : ART_PICTURE_SC5;
  }
  if (info != nullptr) {
    // The layout's first byte is its row count; an empty layout counts as 0 rows and is refused.
    // The size must then match exactly: the header plus two bytes for each of kInfoColumns cells
    // in each row.
    size_t rows = info->empty() ? 0 : (*info)[0];
    if (rows < 1 || rows > size_t(kInfoRows) || info->size() != kInfoLayoutHeaderBytes + rows * 2 * kInfoColumns) {
      throw ArtAreaError("the information screen does not fit the DOS program's text screen");
    }
    infoKind = ART_INFO_USER;
  }
  PutSlot(exe, area + ART_PICTURE_OFFSET, ART_PICTURE_BYTES, picture != nullptr ? picture->bytes : none);
  PutSlot(exe, area + ART_INFO_OFFSET, ART_INFO_BYTES, info != nullptr ? *info : none);
  // The kind is written for null art too, so a slot that was filled before goes back to the
  // program's own art.
  exe[area + ART_PICTURE_KIND_OFFSET] = pictureKind;
  exe[area + ART_INFO_KIND_OFFSET] = infoKind;
  return exe;
}

}  // namespace yex
