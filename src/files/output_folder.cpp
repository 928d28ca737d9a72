// What OutputFolder does the same way on every system: files written into
// its hidden folder through the C library, and the one message it fails with;
// the refusal of an output that is an input.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "files/output_file.h"

namespace yex {

namespace {

std::mutex cutShortLock;
std::vector<std::string> cutShort;

}  // namespace

void NoteCutShort(const std::string& name) {
  std::lock_guard<std::mutex> hold(cutShortLock);
  cutShort.push_back(name);
}

std::vector<std::string> TakeCutShortOutputs() {
  std::lock_guard<std::mutex> hold(cutShortLock);
  return std::exchange(cutShort, {});
}

void RefuseWritingOver(const std::string& output, const std::string& input, const std::string& role) {
  if (input.empty() || !WritesOver(output, input)) return;
  std::string what = output == "-" ? "to standard output" : "'" + output + "'";
  throw UnsuitableTarget("cannot write " + what + ": it is " + role);
}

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

// What the hidden folder holds at its top goes into the folder that was
// there, and the hidden one goes. Should a move fail, those made are taken
// back, for the folder to be left as it was.
void OutputFolder::MoveIntoTarget() {
  std::vector<std::string> top;
  for (const std::vector<std::string>* names : {&folders_, &files_}) {
    for (const std::string& name : *names) {
      if (name.find('/') == std::string::npos) top.push_back(name);
    }
  }
  for (size_t i = 0; i < top.size(); ++i) {
    if (std::rename((temp_ + "/" + top[i]).c_str(), (target_ + "/" + top[i]).c_str()) == 0) continue;
    int why = errno;
    while (i-- > 0) (void)std::rename((target_ + "/" + top[i]).c_str(), (temp_ + "/" + top[i]).c_str());
    errno = why;
    Fail();
  }
  committed_ = true;
  std::error_code e;
  std::filesystem::remove(temp_, e);  // empty now; should it stay, it is hidden
}

std::string OutputFolder::PathOf(const std::string& name) {
  files_.push_back(name);
  return temp_ + "/" + name;
}

}  // namespace yex
