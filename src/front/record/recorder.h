// Recordings of a whole run on the virtual clock, in the forms people share:
// an animated GIF, a still or a folder of PNG frames, a video through
// ffmpeg, raw RGB for other pipelines, the door's ANSI stream for boards
// that show files. The same command gives the same bytes
// on every machine.
#ifndef YEX_FRONT_RECORD_RECORDER_H
#define YEX_FRONT_RECORD_RECORDER_H

#include <optional>
#include <string>
#include <vector>

#include "front/record/raw.h"
#include "pc/options.h"

namespace yex {

class OutputFile;

// The names --format takes ("raw", "gif", ...), the default first; and what
// the recordings are, for the command's help ("a GIF, ..., or the door's
// ANSI stream for a board to show"). Both come from the one table of
// formats in recorder.cpp.
std::vector<std::string> RecordFormatNames();
std::string RecordFormatSummary();

// Refuses, as wrong use, an output that is the picture the run reads (the
// same file, through links too) or is standard output on a terminal. Reads
// nothing: for before the picture is read.
void CheckOutput(const IntroOptions& intro, const RecordOptions& record);

// Makes the recording; returns the program's exit code. Throws FileError when
// the output cannot be written, UsageError when the options do not fit
// together or ask for what the run does not have (a still after its end).
int Record(const IntroOptions& intro, const RecordOptions& record);

// A GIF of the whole run into `out`, as `record --out FILE.gif` makes it
// with these options; commits `out` only when the GIF holds frames.
// Returns the run's exit code.
int RecordGifTo(const IntroOptions& intro, const RecordOptions& record, OutputFile& out);

}  // namespace yex

#endif
