// What OutputFolder does the same way on every system: files written into
// its hidden folder through the C library, and the one message it fails with.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/output_file.h"

namespace yex {

void OutputFolder::Fail() const {
  throw FileError("cannot write into '" + path_ + "': " + std::strerror(errno));
}

void OutputFolder::Write(const std::string& name, const void* data, size_t size) {
  std::string full = temp_ + "/" + name;
  files_.push_back(name);
  std::FILE* f = std::fopen(full.c_str(), "wb");
  if (f == nullptr) Fail();
  int why = std::fwrite(data, 1, size, f) == size ? 0 : errno;
  if (std::fclose(f) != 0 && why == 0) why = errno;
  if (why != 0) {
    errno = why;
    Fail();
  }
}

std::string OutputFolder::PathOf(const std::string& name) {
  files_.push_back(name);
  return temp_ + "/" + name;
}

}  // namespace yex
