// Runs on the virtual clock with no display: raw recordings of every retrace
// and dumps of effect frames, the same bytes on every machine.
#ifndef YEX_FRONT_RECORD_RAW_H
#define YEX_FRONT_RECORD_RAW_H

#include "files/records.h"
#include "front/record/record_options.h"
#include "pc/options.h"

namespace yex {

// Records a whole run; returns the program's exit code. Writes the
// information screen to standard output unless that is the recording.
// Throws FileError when the output cannot be written.
int RecordRaw(const IntroOptions& intro, const RecordOptions& record);

// The start and the effect's set-up, then `frames` frames, one record each.
void DumpFrames(const DumpOptions& dump);

}  // namespace yex

#endif
