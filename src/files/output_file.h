// Outputs that appear whole or not at all: a file is written to a temporary
// file beside the target and renamed over it on Commit; a new folder is
// filled as a temporary folder beside it and renamed, an empty one that is
// there from a temporary folder inside it. A symbolic link is written
// through: what is replaced is the file it names, and the link stays. "-"
// writes to standard output; a device or a pipe, and anything in the
// system's /dev, /proc and /sys, is written in place, and so is a file the
// user may write in a folder where they may not replace it. What is
// replaced keeps its permissions; one the user may not write is refused.
#ifndef YEX_FILES_OUTPUT_FILE_H
#define YEX_FILES_OUTPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace yex {

// A failure to read or write a file, with a message for the user.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A target that could never take the output, whatever the disk does (a
// folder that is not empty, a file where a folder must be): wrong use, not a
// failure of output.
struct UnsuitableTarget : FileError {
  using FileError::FileError;
};

// Flushes standard output; throws FileError when anything written to it was
// lost (a full disk, a pipe that was closed).
void FlushStandardOutput();

// Whether the two paths name one file (the same device and inode, through
// links), so that writing one would destroy the other. False where either
// does not exist.
bool SameFile(const std::string& a, const std::string& b);

// Whether writing `output` ("-": standard output, when that is a file)
// would write over `input`: the same file by its device and inode, directly,
// through symbolic links or as a hard link.
bool WritesOver(const std::string& output, const std::string& input);

// Refuses (UnsuitableTarget) an `output` that WritesOver `input`, which the
// command reads as `role` ("the picture the run shows (--picture FILE)").
void RefuseWritingOver(const std::string& output, const std::string& input, const std::string& role);

class OutputFile {
 public:
  explicit OutputFile(const std::string& path);  // throws FileError
  ~OutputFile();                                 // removes an uncommitted file
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, size_t size);  // throws FileError
  // Called where a signal cut a write short, before the rest is written;
  // it may throw, to stop there.
  void OnShortWrite(std::function<void()> check) { onShortWrite_ = std::move(check); }
  void Commit();  // throws FileError
  // For writing by other means; the output counts as written from then on.
  std::FILE* stream();
  bool IsStdout() const { return toStdout_; }
  const std::string& path() const { return path_; }
  // The file that Commit renames (empty when written in place), for a
  // program that writes it by name.
  const std::string& temporaryPath() const { return temp_; }

 private:
  [[noreturn]] void Fail() const;
  void Touch();
  void WriteAll(const uint8_t* p, size_t size);
  void StartWriteBack();
  void OpenInPlace();
  void OpenExistingInPlace(const std::string& target);
  void OpenTemporary(const std::string& target);

  std::string path_;    // as the user gave it
  std::string target_;  // what the temporary file is renamed to
  std::string temp_;
  std::FILE* file_ = nullptr;
  bool toStdout_ = false;
  bool committed_ = false;
  bool direct_ = false;                         // written in place
  bool truncateFirst_ = false;                  // a file that is there, written in place: emptied at the first write
  bool touched_ = false;                        // written to, or handed out to be
  bool replaces_ = false;                       // a file is there: its owner and mode are kept
  static constexpr size_t kDirectBytes = 4096;  // larger writes bypass stdio's buffer
  static constexpr size_t kWriteBackBytes = size_t(8) << 20;
  std::function<void()> onShortWrite_;
  size_t written_ = 0;
  size_t startedOut_ = 0;  // bytes on their way to the disk
  unsigned owner_ = 0;     // uid_t, gid_t and mode_t, which not every system has
  unsigned group_ = 0;
  unsigned mode_ = 0;
};

// The outputs written in place (standard output, a pipe, a device, a file
// whose folder lets it be written but not replaced) that an OutputFile left
// uncommitted after writing to them, each named for a message ("standard
// output", "'fifo'"); the list is emptied.
std::vector<std::string> TakeCutShortOutputs();
void NoteCutShort(const std::string& name);

class OutputFolder {
 public:
  // A folder that must be new or empty: a new one is filled as a hidden
  // folder beside it and renamed, an empty one from a hidden folder inside
  // it, which is emptied into it at Commit. Throws FileError.
  explicit OutputFolder(const std::string& path);
  ~OutputFolder();  // removes an uncommitted folder (or what it put into one) and what it holds
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // `name` may lie in a folder made before with MakeFolder ("site/a.js").
  void Write(const std::string& name, const void* data, size_t size);  // throws FileError
  void MakeFolder(const std::string& name);                            // throws FileError
  // Where a file `name` is to be written by other means (an OutputFile);
  // it is removed with the folder should that not be committed.
  std::string PathOf(const std::string& name);
  void Commit();  // throws FileError

 private:
  [[noreturn]] void Fail() const;
  void MoveIntoTarget();

  std::string path_;
  std::string target_;
  std::string temp_;
  std::vector<std::string> files_;
  std::vector<std::string> folders_;
  unsigned mode_ = 0;
  bool inPlace_ = false;  // temp_ is inside target_, an empty folder that was there
  bool committed_ = false;
};

}  // namespace yex

#endif
