// Environment variables set (or unset, for a null value) for a scope, and
// put back as they were when it ends.
#ifndef YEX_TESTS_SUPPORT_ENVIRONMENT_H
#define YEX_TESTS_SUPPORT_ENVIRONMENT_H

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace yextest {

class Environment {
 public:
  explicit Environment(std::vector<std::pair<const char*, const char*>> values) {
    for (auto [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
  }
  ~Environment() {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The yexintro a test starts: `built`, this build's, or the one that
// YEX_TESTED_PROGRAM names (tests/live/arm_qemu.sh: a wrapper that runs an
// ARM build under qemu, where the kernel cannot start it itself).
inline std::string TestedProgram(const char* built) {
  const char* tested = std::getenv("YEX_TESTED_PROGRAM");
  return tested != nullptr && *tested != '\0' ? tested : built;
}

}  // namespace yextest

#endif
