// Runs on the virtual clock with no display: raw recordings of every retrace
// and dumps of effect frames, the same bytes on every machine.
#ifndef YEX_FRONT_RECORD_RAW_H
#define YEX_FRONT_RECORD_RAW_H

#include "files/output_file.h"
#include "files/records.h"
#include "front/record/detail/record_options.h"
#include "front/record/timeline.h"
#include "pc/options.h"

namespace yex {

// Refuses, as wrong use, to write "-" when standard output is a terminal:
// records are binary, and would fill it with noise.
void RefuseTerminalOutput(const std::string& out);

// Refuses, as wrong use, a dump's output on a terminal or over the picture
// it shows (`picture`, empty for the built-in one). Reads nothing.
void CheckDumpOutput(const std::string& picture, const DumpOptions& dump);

// Records a whole run, one record a retrace, into `out`; returns the
// program's exit code. Writes the information screen to standard output
// unless that is the recording. Throws FileError when the output cannot be
// written.
int RecordRaw(const IntroOptions& intro, const TimelineOptions& timeline, OutputFile& out);

// The start and the effect's set-up, then `frames` frames, one record each,
// with the user's art.
// Returns the exit code: 0, or 128 plus a signal that stopped it. Throws
// FileError when the output cannot be written.
int DumpFrames(const DumpOptions& dump, const IntroArt& art);

}  // namespace yex

#endif
