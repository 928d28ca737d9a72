#include "cli/parse.h"

#include <unistd.h>

#include <algorithm>

#include "cli/values.h"

namespace yex::cli {

namespace {

bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// "--out=a.gif" is the option --out.
std::string OptionName(const std::string& arg) { return arg.substr(0, arg.find('=')); }

std::vector<const CLI::App*> Subcommands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App* sub) { return !sub->get_name().empty(); });
}

// The subcommands --help lists.
std::vector<std::string> ShownSubcommands(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : Subcommands(app)) {
    if (!sub->get_group().empty()) names.push_back(sub->get_name());
  }
  return names;
}

const CLI::App* FindSubcommand(const CLI::App& app, const std::string& name) {
  for (const CLI::App* sub : Subcommands(app)) {
    if (sub->check_name(name)) return sub;
  }
  return nullptr;
}

// Whether --name, of the program or of a subcommand, is followed by a value.
bool TakesValue(const CLI::App& app, const std::string& name) {
  const CLI::Option* option = app.get_option_no_throw(name);
  for (const CLI::App* sub : Subcommands(app)) {
    if (option == nullptr) option = sub->get_option_no_throw(name);
  }
  return option != nullptr && option->get_type_size_max() > 0;
}

// The subcommand the command line chose, or the program itself.
const CLI::App& Chosen(const CLI::App& app) {
  std::vector<CLI::App*> parsed = app.get_subcommands();
  return parsed.empty() ? app : *parsed.front();
}

std::string HelpHint(const CLI::App& app) {
  std::string command = app.get_name();
  const CLI::App& chosen = Chosen(app);
  if (&chosen != &app) command += " " + chosen.get_name();
  return "; run '" + command + " --help' for the options";
}

// An argument nothing took: an option of another subcommand, an unknown
// option or subcommand, or an argument too many.
std::string Unexpected(const CLI::App& app, const std::string& arg) {
  if (IsOption(arg)) {
    std::string name = OptionName(arg);
    std::vector<std::string> owners;
    for (const CLI::App* sub : Subcommands(app)) {
      if (sub->get_option_no_throw(name) != nullptr)
        owners.push_back("'" + app.get_name() + " " + sub->get_name() + "'");
    }
    if (owners.empty()) return "unknown option " + name + HelpHint(app);
    return name + " is an option of " + Alternatives(owners);
  }
  std::vector<std::string> subcommands = ShownSubcommands(app);
  if (&Chosen(app) == &app && !subcommands.empty()) {
    return "unknown subcommand '" + arg + "'; the subcommands are " + Alternatives(subcommands, "and");
  }
  return "unexpected argument '" + arg + "'" + HelpHint(app);
}

// "'yexintro dump' needs --effect trail|wave".
std::string Needs(const CLI::App& app, const std::string& name) {
  const CLI::App& chosen = Chosen(app);
  std::string command = "'" + app.get_name() + (&chosen == &app ? "" : " " + chosen.get_name()) + "'";
  const CLI::Option* option = chosen.get_option_no_throw(name);
  if (option != nullptr && option->get_positional()) return command + " needs the argument '" + name + "'";
  std::string text = option != nullptr ? option->get_option_text() : "";
  return command + " needs " + name + (text.empty() ? "" : " " + text);
}

// CLI11 names the option first: "--seed: 1 required UINT missing", "--blue:
// At Most 1 required but received 2".
std::string Mismatch(const std::string& what) {
  std::string name = what.substr(0, what.find_first_of(": "));
  if (what.find("At Most") != std::string::npos) return name + " is given more than once";
  if (what.find("missing") != std::string::npos) return name + " needs a value";
  return what;
}

// Every option with a value is checked before it is converted: what cannot
// be converted is a flag's value ("Could not convert: --unpaced = maybe").
std::string Unconverted(const std::string& what) {
  const std::string prefix = "Could not convert: ";
  size_t equals = what.find(" = ");
  if (what.rfind(prefix, 0) != 0 || equals == std::string::npos) return what;
  return what.substr(prefix.size(), equals - prefix.size()) + " is a flag: give it without a value";
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::vector<std::string> SubcommandFirst(const CLI::App& app, std::vector<std::string> args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (IsOption(arg)) {
      if (arg.find('=') == std::string::npos && TakesValue(app, arg)) ++i;
      continue;
    }
    if (FindSubcommand(app, arg) != nullptr) {
      std::rotate(args.begin(), args.begin() + long(i), args.begin() + long(i) + 1);
    }
    break;
  }
  return args;
}

std::string TerminalOutputRefusal(const std::string& out) {
  if (out != "-" || !isatty(STDOUT_FILENO)) return {};
  return "standard output is a terminal; redirect it to a file or a pipe, or give a file name";
}

std::string Describe(const CLI::App& app, const CLI::Error& error) {
  // CLI11 gives some errors the program's name in place of their kind: they
  // are told apart by their type, and worded from CLI11's own messages;
  // anything else keeps CLI11's message.
  const std::string what = error.what();
  std::vector<std::string> left = app.remaining(true);
  bool required = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr;
  if ((required || dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) && !left.empty()) {
    // What follows "--" is an argument, whatever it looks like.
    if (left.front() == "--" && left.size() > 1) return "unexpected argument '" + left[1] + "'" + HelpHint(app);
    return Unexpected(app, left.front());
  }
  if (required && what.find("subcommand") != std::string::npos) {
    return "give a subcommand: " + Alternatives(ShownSubcommands(app)) + HelpHint(app);
  }
  if (required) return Needs(app, what.substr(0, what.find(" is required")));
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) return Mismatch(what);
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) return Unconverted(what);
  return what;
}

namespace {

// Options are --long and -s on every system: CLI11 on Windows would take
// /name as one too, and a file path that starts with a slash with it.
void NoSlashOptions(CLI::App& app) {
  app.allow_windows_style_options(false);
  for (CLI::App* sub : app.get_subcommands({})) NoSlashOptions(*sub);
}

// The subcommand the arguments before `end` choose: the first that is not
// an option or an option's value, if it names one.
const CLI::App* ChosenBefore(const CLI::App& app, const std::vector<std::string>& args, size_t end) {
  for (size_t i = 0; i < end; ++i) {
    const std::string& arg = args[i];
    if (IsOption(arg)) {
      if (arg.find('=') == std::string::npos && TakesValue(app, arg)) ++i;
      continue;
    }
    return FindSubcommand(app, arg);
  }
  return nullptr;
}

// After "--" nothing is a subcommand: CLI11 would still take one there once
// the positional arguments are full. Every subcommand but the one chosen
// before it is set aside while the line is read.
class SubcommandsAfterTheMark {
 public:
  SubcommandsAfterTheMark(CLI::App& app, const std::vector<std::string>& args) {
    size_t mark = size_t(std::find(args.begin(), args.end(), "--") - args.begin());
    if (mark == args.size()) return;
    const CLI::App* chosen = ChosenBefore(app, args, mark);
    for (CLI::App* sub : app.get_subcommands({})) {
      if (sub == chosen || sub->get_name().empty() || sub->get_disabled()) continue;
      sub->disabled();
      setAside_.push_back(sub);
    }
  }
  // Back before anything is written, for --help to list them.
  void Restore() {
    for (CLI::App* sub : setAside_) sub->disabled(false);
    setAside_.clear();
  }
  ~SubcommandsAfterTheMark() { Restore(); }

 private:
  std::vector<CLI::App*> setAside_;
};

}  // namespace

std::optional<int> Parse(CLI::App& app, std::vector<std::string> args) {
  NoSlashOptions(app);
  app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
    return failed->get_name() + ": " + Describe(*failed, error) + "\n";
  });
  SubcommandsAfterTheMark mark(app, args);
  std::reverse(args.begin(), args.end());  // CLI11 takes the last first
  try {
    app.parse(std::move(args));
  } catch (const CLI::ParseError& error) {
    mark.Restore();
    return app.exit(error) == 0 ? 0 : 2;
  }
  return std::nullopt;
}

}  // namespace yex::cli
