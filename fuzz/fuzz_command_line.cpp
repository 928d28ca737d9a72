// libFuzzer target: the command line. The input, split at its NUL bytes,
// is the argument list after the program's name; it is parsed as yexintro
// parses it and nothing is run. A crash or an exception that escapes is a
// fault; a refusal (exit code 2) is not.
#include <cstdint>
#include <string>
#include <vector>

int IntroMain(int argc, char** argv, bool parseOnly);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"yexintro"};
  std::string arg;
  for (size_t i = 0; i < size && args.size() < 64; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg.push_back(char(data[i]));
    }
  }
  if (!arg.empty() && args.size() < 64) args.push_back(arg);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  IntroMain(int(args.size()), argv.data(), true);
  return 0;
}
