// What OutputFolder does the same way on every system (the system's calls
// are in output_file_posix.cpp and output_file_windows.cpp); the outputs cut
// short, and the refusal of an output that is an input.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "files/detail/output_file_system.h"
#include "files/output_file.h"

namespace yex {

namespace sys = output_system;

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

OutputFolder::OutputFolder(const std::string& path) : path_(path) {
  while (path_.size() > 1 && sys::IsSeparator(path_.back())) path_.pop_back();
  sys::Target t = sys::ResolveFolder(path_);
  std::string dir = sys::Split(t.path).dir;
  target_ = t.path;
  if (t.exists) {
    if (!t.folder) throw UnsuitableTarget("cannot write into '" + path + "': it is not a folder");
    bool empty = true;
    if (!sys::IsEmpty(t.path, empty)) Fail();
    if (!empty) throw UnsuitableTarget("cannot write into '" + path + "': the folder is not empty");
    if (!sys::MayFill(t.path)) Fail();
    // An empty folder that is there is filled where it is, from a hidden
    // folder inside it: it keeps its owner and its mode, and stays the
    // folder it was (the one a shell stands in, a mount point).
    inPlace_ = true;
    temp_ = sys::MakeTemporaryFolder(t.path + "/yexintro");
    if (temp_.empty()) Fail();
  } else {
    mode_ = sys::NewMode(0777);
    temp_ = sys::MakeTemporaryFolder(t.path);
    if (temp_.empty()) {
      throw FileError("cannot write into '" + path + "': cannot make a folder in '" + dir +
                      "': " + std::strerror(errno));
    }
  }
}

OutputFolder::~OutputFolder() {
  if (committed_ || temp_.empty()) return;
  for (const std::string& f : files_) sys::RemoveFile(temp_ + "/" + f);
  for (auto f = folders_.rbegin(); f != folders_.rend(); ++f) sys::RemoveFolder(temp_ + "/" + *f);
  sys::RemoveFolder(temp_);
}

void OutputFolder::MakeFolder(const std::string& name) {
  if (!sys::MakeFolder(temp_ + "/" + name)) Fail();
  folders_.push_back(name);
}

void OutputFolder::Commit() {
  if (inPlace_) {
    MoveIntoTarget();
    return;
  }
  std::string failure = sys::PlaceFolder(temp_, target_, mode_);
  if (!failure.empty()) throw FileError("cannot write into '" + path_ + "': " + failure);
  committed_ = true;
}

void OutputFolder::Fail() const { throw FileError("cannot write into '" + path_ + "': " + std::strerror(errno)); }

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
