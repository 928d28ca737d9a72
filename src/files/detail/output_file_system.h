// What OutputFile and OutputFolder ask of the system, each answered once
// for POSIX systems (output_file_posix.cpp) and once for Windows
// (output_file_windows.cpp); what they do with the answers is written once,
// in output_file.cpp and output_folder.cpp. A routine that fails leaves the
// reason in errno, unless it returns the reason itself.
#ifndef YEX_FILES_DETAIL_OUTPUT_FILE_SYSTEM_H
#define YEX_FILES_DETAIL_OUTPUT_FILE_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace yex::output_system {

struct PathParts {
  std::string dir, base;  // as messages name them
};
PathParts Split(const std::string& path);
bool IsSeparator(char c);

// What writing a path reaches: on POSIX systems symbolic links followed to
// the file they name (which need not exist yet).
struct Target {
  std::string path;
  bool exists = false;
  bool folder = false;
  bool inPlace = false;                     // a device or a pipe: written as it is, never replaced
  unsigned owner = 0, group = 0, mode = 0;  // of a file that is there (Windows: its attributes as mode)
};
Target ResolveFile(const std::string& path);    // throws FileError
Target ResolveFolder(const std::string& path);  // throws FileError

bool MayWrite(const Target& file);
// Whether a file beside `file` may be renamed over it.
bool MayReplace(const Target& file);
// Whether files may be made in `folder`.
bool MayFill(const std::string& folder);
// The mode a new file or folder gets: `full` less what the user masks.
unsigned NewMode(unsigned full);
// Whether `folder` holds nothing; false when it cannot be read.
bool IsEmpty(const std::string& folder, bool& empty);

// Standard output, set to write bytes as they are.
std::FILE* StandardOutput();
// A file that is there, opened for writing without emptying it: a
// descriptor, or -1.
int OpenExisting(const std::string& path);
// A new hidden file or folder beside `beside`, named after it: its
// descriptor (or -1) and name, or its name (or empty).
int MakeTemporaryFile(const std::string& beside, std::string& name);
std::string MakeTemporaryFolder(const std::string& beside);
// A stream on `fd`, or null, the descriptor closed.
std::FILE* StreamOf(int fd);
bool MakeFolder(const std::string& path);
void RemoveFile(const std::string& path);
void RemoveFolder(const std::string& path);

bool Empty(std::FILE* f);
// What one write of the system takes of `size` bytes, or -1.
long WriteSome(std::FILE* f, const uint8_t* data, size_t size);
// Starts `size` bytes from `from` on their way to the disk, where the
// system lets a program do that.
bool StartWriteBack(std::FILE* f, size_t from, size_t size);
bool Sync(std::FILE* f);
// A file that replaces another gets its owner (`replaces`) and the mode.
bool SetOwnerAndMode(std::FILE* f, bool replaces, unsigned owner, unsigned group, unsigned mode);
// Renames `from` over `to`, or over nothing: empty, or why not.
std::string RenameOver(const std::string& from, const std::string& to);
std::string PlaceFolder(const std::string& from, const std::string& to, unsigned mode);

}  // namespace yex::output_system

#endif
