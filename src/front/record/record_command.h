// The subcommands that run on the virtual clock, as the command line has
// them: `yexintro record` and `yexintro dump`.
#ifndef YEX_FRONT_RECORD_RECORD_COMMAND_H
#define YEX_FRONT_RECORD_RECORD_COMMAND_H

#include <CLI/CLI.hpp>

#include "front/record/detail/record_options.h"

namespace yex {

// Adds the subcommand with its options, which fill `options`; the
// program's own options reach it too (fallthrough). Returns it.
CLI::App* AddRecordCommand(CLI::App& app, RecordOptions& options);
CLI::App* AddDumpCommand(CLI::App& app, DumpOptions& options);

}  // namespace yex

#endif
