// The layouts of the records that `record --format raw` and `dump` write,
// concatenated with no header.
#ifndef YEX_FILES_RECORDS_H
#define YEX_FILES_RECORDS_H

namespace yex {

// A raw record: the frame's 64,000 palette indices, the colour table's 768
// 6-bit levels, and a flag byte whose bit 0 is set while the display is
// blanked.
inline constexpr int kRawRecordBytes = 64000 + 768 + 1;
// A dump record: display memory and the colour table after an effect frame.
inline constexpr int kDumpRecordBytes = 64000 + 768;

}  // namespace yex

#endif
