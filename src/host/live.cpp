#include "host/live.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/headless.h"

namespace yex {

void AddLiveOptions(CLI::App& app, LiveOptions& options) {
  (void)app;
  (void)options;
}

// Until the window and terminal hosts arrive, a live run records the whole
// intro on the virtual clock and says where the recording went.
int RunLive(const IntroOptions& intro, const LiveOptions& live) {
  (void)live;
  const char* tmp = std::getenv("TMPDIR");
  RecordOptions record;
  record.out = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/yexintro-run.raw";
  int code = RecordRaw(intro, record);
  std::fprintf(stderr, "\nyexintro: no live display yet; the run was recorded to %s\n", record.out.c_str());
  return code;
}

}  // namespace yex
