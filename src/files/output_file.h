// A file that appears whole or not at all: written to a temporary file beside
// the target and renamed over it on Commit. "-" writes to standard output;
// a device or a pipe that is already there is written in place.
#ifndef YEX_FILES_OUTPUT_FILE_H
#define YEX_FILES_OUTPUT_FILE_H

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace yex {

// A failure to read or write a file, with a message for the user.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Flushes standard output; throws FileError when anything written to it was
// lost (a full disk, a pipe that was closed).
void FlushStandardOutput();

class OutputFile {
 public:
  explicit OutputFile(const std::string& path);  // throws FileError
  ~OutputFile();                                 // removes an uncommitted file
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, size_t size);     // throws FileError
  void Commit();                                 // throws FileError
  std::FILE* stream() { return file_; }
  bool IsStdout() const { return toStdout_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  bool toStdout_ = false;
  bool committed_ = false;
  bool direct_ = false;  // a device or pipe, written in place
};

}  // namespace yex

#endif
