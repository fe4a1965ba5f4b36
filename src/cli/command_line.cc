/*
 * Turns the argument list into either a decoded Cli or a CommandLineExit that carries the status,
 * the output stream and the text to end with; nothing is printed here. The parser reads words up
 * to the subcommand, then passes the rest to the subcommand's or the help command's routine
 * through one shared position that moves only forward. Handlers return nothing to go on and an
 * outcome to stop, so the first problem or request for help ends the parse. Values are gathered by
 * argument id. Once the words run out, defaults fill the gaps, and only then are the matches
 * decoded, because decoding demands a path, a json flag and a budget.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "budget/parse_budget.h"
#include "cli/command_definition.h"
#include "cli/jaro.h"
#include "cli/styled_text.h"
#include "common/utf8.h"

namespace brevlo {
namespace {

// A name is offered as a tip when it is at least this similar to the word typed.
constexpr double kTipSimilarity = 0.7;

constexpr int kHelpStatus = 0;
constexpr int kUsageStatus = 2;

// "-x", "--x", "--": taken as an option, never as a value or a word. A lone
// "-" is a word.
bool looks_like_option(std::string_view token) { return token.size() > 1 && token.front() == '-'; }

// The names similar enough to `typed`, most similar first; equally similar
// ones keep the order of `names`.
std::vector<std::string_view> similar_names(std::string_view typed, const std::vector<std::string_view>& names) {
  std::vector<std::pair<double, std::string_view>> scored;
  for (std::string_view name : names) {
    const double similarity = jaro_similarity(typed, name);
    if (similarity > kTipSimilarity) scored.emplace_back(similarity, name);
  }
  // The comparison looks at the score alone, and the stable sort is what keeps ties in the order
  // of `names`; std::sort could swap them.
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string_view> similar;
  for (const auto& [similarity, name] : scored) similar.push_back(name);
  return similar;
}

// Serves for one parse: the position is never reset, so a second call of parse_top would go on
// where the first stopped. In the methods below a null context stands for the top command.
class Parser {
 public:
  using Outcome = std::variant<Cli, CommandLineExit>;

  // An empty argument list gives an empty path, for which invocation_name falls back to the
  // default name, so args[0] is read only when it exists.
  Parser(const std::vector<std::string>& args, ParserStyling styling)
      : args_(args), styling_(styling), name_(invocation_name(args.empty() ? std::string_view() : args[0])) {}

  Outcome parse_top();

 private:
  Outcome parse_subcommand(const CommandSpec& subcommand);
  Outcome parse_help_command();
  // Handles one option token; nothing when parsing goes on.
  std::optional<Outcome> take_option(const CommandSpec* context, const std::string& token, ArgMatches& matches);
  // `attached` is the value written in the same token. "--path=" attaches an empty value, which is
  // not the same as nullopt: nullopt lets the next argument serve as the value.
  std::optional<Outcome> take_arg(const CommandSpec* context, const ArgSpec& arg,
                                  std::optional<std::string_view> attached, ArgMatches& matches);
  // Handles a word that is no option; nothing when parsing goes on.
  std::optional<Outcome> take_positional(const CommandSpec& subcommand, const std::string& word, ArgMatches& matches);
  std::optional<Outcome> apply_defaults(const CommandSpec& subcommand, ArgMatches& matches);

  const CommandSpec& command_of(const CommandSpec* context) const {
    return context != nullptr ? *context : top_command();
  }

  // Help for a requested command goes to standard output with status 0.
  CommandLineExit help(const CommandSpec* subcommand) const {
    // The 1 is standard output, so the styling must be the one decided for that stream; the error
    // texts use the other one.
    return {kHelpStatus, 1, help_screen(name_, subcommand, styling_.on_stdout)};
  }

  StyledText error_text() const { return StyledText(styling_.on_stderr); }
  StyledText usage_of(const CommandSpec* context) const { return usage_line(name_, context, styling_.on_stderr); }

  // "error: {message}", an optional tip, an optional usage line and the hint,
  // separated by blank lines, on standard error with status 2.
  CommandLineExit report(const StyledText& message, const std::optional<StyledText>& tip,
                         const std::optional<StyledText>& usage) const;

  CommandLineExit unexpected_argument(const CommandSpec* context, std::string_view shown,
                                      const std::vector<const ArgSpec*>& similar) const;
  CommandLineExit unrecognized_subcommand(const std::string& word) const;
  CommandLineExit unknown_long_option(const CommandSpec* context, const std::string& token, std::string_view name) const;
  CommandLineExit missing_value(const ArgSpec& arg) const;
  CommandLineExit used_twice(const CommandSpec* context, const ArgSpec& arg) const;
  CommandLineExit given_twice(const CommandSpec* context, const ArgSpec& arg, const PositionalSpec& positional) const;
  CommandLineExit unexpected_value(const CommandSpec* context, const ArgSpec& arg, std::string_view value) const;
  CommandLineExit invalid_value(const ArgSpec& arg, std::string_view text, std::string_view message) const;
  CommandLineExit invalid_utf8(const CommandSpec* context) const;
  CommandLineExit missing_subcommand() const;
  CommandLineExit decode_failure(const std::string& message) const;

  // A reference, not a copy: the caller's list must outlive the parser and stay unchanged, since
  // tokens and value views point into it during the parse.
  const std::vector<std::string>& args_;
  ParserStyling styling_;
  std::string name_;
  // Index of the next argument to read, starting after the program's path. take_arg also moves it
  // when an option takes the following argument as its value, so the loops must read it afresh on
  // each turn.
  std::size_t next_ = 1;
};

Parser::Outcome Parser::parse_top() {
  // A bare invocation shows what there is to run, but as a failure: nothing ran.
  if (args_.size() <= 1) return CommandLineExit{kUsageStatus, 2, help_screen(name_, nullptr, styling_.on_stderr)};

  // Only there to satisfy take_option. The top command defines nothing but help, which returns
  // before anything is stored.
  ArgMatches unused;
  bool escaped = false;
  while (next_ < args_.size()) {
    const std::string& token = args_[next_++];
    if (!escaped && token == "--") {
      escaped = true;
    } else if (!escaped && looks_like_option(token)) {
      // At this level an option always ends the parse, since it is either help or unknown. "brevlo
      // --json map" is therefore refused at --json, as map's options are known only after the word
      // map.
      if (auto end = take_option(nullptr, token, unused)) return *std::move(end);
    } else if (!is_valid_utf8(token)) {
      // Tested before the word is looked up, because the messages further down quote the word.
      return invalid_utf8(nullptr);
    } else if (escaped) {
      // After "--" every word is a positional argument, and the top command has none.
      return unexpected_argument(nullptr, token, {});
    } else if (const CommandSpec* subcommand = find_subcommand(top_command(), token)) {
      // The remaining arguments belong to the subcommand; the position already stands just after
      // its name.
      return parse_subcommand(*subcommand);
    } else if (token == kHelpCommandName) {
      return parse_help_command();
    } else {
      return unrecognized_subcommand(token);
    }
  }
  // Reached only when "--" is the sole argument, because any other word or option has returned by
  // now.
  return missing_subcommand();
}

Parser::Outcome Parser::parse_subcommand(const CommandSpec& subcommand) {
  ArgMatches matches;
  matches.subcommand = std::string(subcommand.name);
  bool escaped = false;
  while (next_ < args_.size()) {
    const std::string& token = args_[next_++];
    // Only the first "--" is a separator. After it, words with a leading dash are positionals, so
    // "map -- -dir" gives the path "-dir", and a second "--" would be a positional too.
    if (!escaped && token == "--") {
      escaped = true;
    } else if (!escaped && looks_like_option(token)) {
      if (auto end = take_option(&subcommand, token, matches)) return *std::move(end);
    } else if (auto end = take_positional(subcommand, token, matches)) {
      return *std::move(end);
    }
  }
  // Must wait until all words are read. take_arg takes a stored value as proof that the argument
  // was given, so defaults filled in earlier would make the first --path look like a second one.
  if (auto end = apply_defaults(subcommand, matches)) return *std::move(end);
  Result<Cli> cli = decode_cli(matches);
  if (!cli) return decode_failure(cli.error().message);
  return *std::move(cli);
}

// Accepts at most one word after "help". No options are handled here, so "help --help" and "help
// --" are both refused as unexpected arguments.
Parser::Outcome Parser::parse_help_command() {
  if (next_ == args_.size()) return help(nullptr);
  const std::string& word = args_[next_++];
  if (!is_valid_utf8(word)) return invalid_utf8(nullptr);
  if (looks_like_option(word)) {
    return report(error_text().plain("unexpected argument '").invalid(word).plain("' found"), std::nullopt,
                  help_command_usage_line(name_, styling_.on_stderr));
  }
  const CommandSpec* subcommand = find_subcommand(top_command(), word);
  // find_subcommand gives null for "help" as well, so that word is let through here and gets its
  // own screen below. An unknown first word is reported before any extra word is looked at.
  if (subcommand == nullptr && word != kHelpCommandName) return unrecognized_subcommand(word);
  if (next_ < args_.size()) {
    // The subcommands have no subcommands of their own to ask about.
    const std::string& extra = args_[next_];
    if (!is_valid_utf8(extra)) return invalid_utf8(nullptr);
    return report(error_text().plain("unexpected argument '").invalid(extra).plain("' found"), std::nullopt,
                  help_command_usage_line(name_, styling_.on_stderr));
  }
  if (subcommand == nullptr) return CommandLineExit{kHelpStatus, 1, help_command_screen(name_, styling_.on_stdout)};
  return help(subcommand);
}

// Handles one token, which may hold several short options. A long name has to match in full; a
// shortened one is unknown and at best brings up a tip.
std::optional<Parser::Outcome> Parser::take_option(const CommandSpec* context, const std::string& token,
                                                   ArgMatches& matches) {
  const CommandSpec& command = command_of(context);
  if (token.starts_with("--")) {
    const std::string_view body = std::string_view(token).substr(2);
    // Splits at the first '=', so "--path=a=b" gives the name "path" and the value "a=b". Without
    // an '=' the position is npos and substr takes the whole body as the name.
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) attached = body.substr(equals + 1);
    const ArgSpec* arg = find_long(command, name);
    if (arg == nullptr) return unknown_long_option(context, token, name);
    return take_arg(context, *arg, attached, matches);
  }

  // A cluster of short options: flags one after another, and at most one
  // option with a value, which takes the rest of the token ("-b5", "-b=5") or
  // else the next argument.
  for (std::size_t i = 1; i < token.size(); ++i) {
    // For "-jb5", 'j' is a flag and stores true, then the loop moves on to 'b', which takes the
    // rest, "5", as its value.
    const ArgSpec* arg = find_short(command, token[i]);
    if (arg == nullptr) {
      // The message quotes part of the token, so the token has to be valid UTF-8 first.
      if (!is_valid_utf8(token)) return invalid_utf8(context);
      // Shows a whole character, not just its first byte. The bytes before it matched short names,
      // which are ASCII, so token[i] starts a character; the minimum keeps the length within the
      // token.
      const std::size_t length = std::min(utf8_sequence_length(static_cast<unsigned char>(token[i])), token.size() - i);
      std::string shown = "-";
      shown.append(token, i, length);
      return unexpected_argument(context, shown, {});
    }
    const std::string_view rest = std::string_view(token).substr(i + 1);
    std::optional<std::string_view> attached;
    // An '=' attaches a value to any kind of option, even a flag, so that take_arg can refuse
    // "-j=x" with a message instead of reading '=' as another short option.
    if (rest.starts_with('=')) {
      attached = rest.substr(1);
    } else if (!rest.empty() && arg->kind != ValueKind::Flag && arg->kind != ValueKind::Help) {
      attached = rest;
    }
    std::optional<Outcome> end = take_arg(context, *arg, attached, matches);
    // An attached value has used up the rest of the token, so there are no more letters to read.
    if (end || attached) return end;
    // A value option without an attached value was the last letter, and take_arg has already read
    // its value from the next argument.
    if (arg->kind != ValueKind::Flag) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Parser::Outcome> Parser::take_positional(const CommandSpec& subcommand, const std::string& word,
                                                       ArgMatches& matches) {
  // Kept as the word's bytes, as --path keeps its value: a directory's name
  // need not be UTF-8.
  for (const PositionalSpec& positional : subcommand.positionals) {
    // After a first word has filled the path, a second one skips it here and ends as an unexpected
    // argument.
    if (matches.positionals_taken.contains(positional.id)) continue;
    // Not taken by a word but already present means that the option gave it: "map --path a b" is
    // reported as a conflict, while "map a b" reports "b" as unexpected.
    if (const auto given = matches.values.find(positional.id); given != matches.values.end()) {
      return given_twice(&subcommand, *find_long(subcommand, positional.id), positional);
    }
    // As with the option, an empty path names nothing.
    if (word.empty()) break;
    // Both entries are needed: the value itself, and the mark that a word gave it, by which
    // take_arg tells a conflict from an option used twice.
    matches.values.emplace(positional.id, word);
    matches.positionals_taken.emplace(positional.id);
    return std::nullopt;
  }
  // The word is about to be quoted, so here it must be UTF-8, although a path that is taken need
  // not be.
  if (!is_valid_utf8(word)) return invalid_utf8(&subcommand);
  return unexpected_argument(&subcommand, word, {});
}

std::optional<Parser::Outcome> Parser::take_arg(const CommandSpec* context, const ArgSpec& arg,
                                                std::optional<std::string_view> attached, ArgMatches& matches) {
  // Help ends the parse at once, so nothing after it is checked: "map --help --unknown" prints the
  // help, but "map --unknown --help" is an error.
  if (arg.kind == ValueKind::Help) {
    if (attached) return unexpected_value(context, arg, *attached);
    return help(context);
  }
  const bool repeatable = arg.kind == ValueKind::PathList || arg.kind == ValueKind::TextList;
  // Has to come before the test for a repeated option. The word's value lies under the same id, so
  // "map a --path b" would otherwise be reported as --path used twice.
  if (matches.positionals_taken.contains(arg.id)) {
    for (const PositionalSpec& positional : command_of(context).positionals) {
      if (positional.id == arg.id) return given_twice(context, arg, positional);
    }
  }
  // Checked before a value is read, so a repeated option is reported even when no value follows
  // it.
  if (!repeatable && matches.values.contains(arg.id)) return used_twice(context, arg);
  if (arg.kind == ValueKind::Flag) {
    if (attached) return unexpected_value(context, arg, *attached);
    matches.values.emplace(arg.id, true);
    return std::nullopt;
  }

  std::string_view value;
  if (attached) {
    value = *attached;
  } else if (next_ < args_.size() && !looks_like_option(args_[next_])) {
    value = args_[next_++];
  } else {
    return missing_value(arg);
  }

  if (arg.kind == ValueKind::Path) {
    // An empty path names nothing; it counts as no value at all.
    if (value.empty()) return missing_value(arg);
    matches.values.emplace(arg.id, std::string(value));
    return std::nullopt;
  }
  if (repeatable) {
    // Only an empty path is refused; an empty text for --mentions is kept as an entry of its own.
    if (arg.kind == ValueKind::PathList && value.empty()) return missing_value(arg);
    // Creates the list on first use and finds it again later, so "--focus a --focus b" gives a
    // list of "a" and "b" in the order typed.
    auto given = matches.values.try_emplace(std::string(arg.id), std::vector<std::string>{}).first;
    std::get<std::vector<std::string>>(given->second).emplace_back(value);
    return std::nullopt;
  }
  // Paths and lists have returned by now with their bytes as given; what remains is a checked
  // value or a budget, and both must be text.
  if (!is_valid_utf8(value)) return invalid_utf8(context);
  if (arg.kind == ValueKind::Checked) {
    // Called without a null test, so each argument of kind Checked must name its check function in
    // the table.
    if (std::optional<std::string> refusal = arg.check(value)) return invalid_value(arg, value, *refusal);
    matches.values.emplace(arg.id, std::string(value));
    return std::nullopt;
  }
  Result<std::uint64_t> budget = parse_budget(value);
  if (!budget) return invalid_value(arg, value, budget.error().message);
  // Stored as a std::uint64_t, the type that decode_cli looks for under this id.
  matches.values.emplace(arg.id, *budget);
  return std::nullopt;
}

// Fills only what was not given. It skips the kinds whose absence has a meaning of its own, so
// decode_cli can still tell an option left out from one that was set.
std::optional<Parser::Outcome> Parser::apply_defaults(const CommandSpec& subcommand, ArgMatches& matches) {
  for (const ArgSpec& arg : subcommand.args) {
    if (matches.values.contains(arg.id)) continue;
    switch (arg.kind) {
      case ValueKind::Help:
      case ValueKind::Checked:
      case ValueKind::PathList:
      case ValueKind::TextList:
        // Absent, the setting comes from the environment, or keeps its default there.
        break;
      case ValueKind::Flag:
        // Flags get an explicit false, because decode_cli treats an absent "json" as an error, not
        // as false.
        matches.values.emplace(arg.id, false);
        break;
      case ValueKind::Path:
        matches.values.emplace(arg.id, std::string(arg.default_text));
        break;
      case ValueKind::Budget: {
        // The default text takes the same road as a given one.
        Result<std::uint64_t> budget = parse_budget(arg.default_text);
        if (!budget) return invalid_value(arg, arg.default_text, budget.error().message);
        matches.values.emplace(arg.id, *budget);
        break;
      }
    }
  }
  return std::nullopt;
}

// Adds the line feeds and blank lines itself, so the message, tip and usage must come without a
// closing line feed. The hint at --help is part of each error.
CommandLineExit Parser::report(const StyledText& message, const std::optional<StyledText>& tip,
                               const std::optional<StyledText>& usage) const {
  StyledText out = error_text();
  out.error_label().plain(" ").append(message).plain("\n");
  if (tip) out.plain("\n").append(*tip).plain("\n");
  if (usage) out.plain("\n").append(*usage).plain("\n");
  out.plain("\nFor more information, try '").literal("--help").plain("'.\n");
  return {kUsageStatus, 2, out.str()};
}

CommandLineExit Parser::unexpected_argument(const CommandSpec* context, std::string_view shown,
                                            const std::vector<const ArgSpec*>& similar) const {
  StyledText message = error_text().plain("unexpected argument '").invalid(shown).plain("' found");
  if (similar.empty()) return report(message, std::nullopt, usage_of(context));
  StyledText tip = error_text();
  tip.plain("  ").valid("tip:");
  tip.plain(similar.size() == 1 ? " a similar argument exists: " : " some similar arguments exist: ");
  for (std::size_t i = 0; i < similar.size(); ++i) {
    if (i > 0) tip.plain(", ");
    tip.plain("'").valid("--" + std::string(similar[i]->long_name)).plain("'");
  }
  // One similar name can be shown in the usage line as it would be typed. With several there is no
  // single argument to show, so the general line is used.
  if (similar.size() == 1) {
    return report(message, tip, usage_line_with(name_, context, *similar.front(), styling_.on_stderr));
  }
  return report(message, tip, usage_of(context));
}

// Compares the bare name, without dashes or value. "--jsn" under map scores about 0.92 against
// "json" by the usual Jaro formula, above the limit of 0.7, and so brings up a tip.
CommandLineExit Parser::unknown_long_option(const CommandSpec* context, const std::string& token,
                                            std::string_view name) const {
  if (!is_valid_utf8(token)) return invalid_utf8(context);
  const CommandSpec& command = command_of(context);
  std::vector<std::string_view> long_names;
  for (const ArgSpec& arg : command.args) long_names.push_back(arg.long_name);
  std::vector<const ArgSpec*> similar;
  // The names come from the same table that find_long searches, so each one is found and no null
  // pointer enters the list.
  for (std::string_view long_name : similar_names(name, long_names)) similar.push_back(find_long(command, long_name));
  // Shows the option without its "=value" part, since only the name is at fault.
  return unexpected_argument(context, "--" + std::string(name), similar);
}

CommandLineExit Parser::unrecognized_subcommand(const std::string& word) const {
  StyledText message = error_text().plain("unrecognized subcommand '").invalid(word).plain("'");
  std::vector<std::string_view> names;
  for (const CommandSpec& subcommand : top_command().subcommands) names.push_back(subcommand.name);
  // Added by hand because the table lacks it, so that a mistyped "help" can be suggested as well.
  names.push_back(kHelpCommandName);
  const std::vector<std::string_view> similar = similar_names(word, names);
  if (similar.empty()) return report(message, std::nullopt, usage_of(nullptr));
  StyledText tip = error_text();
  tip.plain("  ").valid("tip:");
  tip.plain(similar.size() == 1 ? " a similar subcommand exists: " : " some similar subcommands exist: ");
  for (std::size_t i = 0; i < similar.size(); ++i) {
    if (i > 0) tip.plain(", ");
    tip.plain("'").valid(similar[i]).plain("'");
  }
  return report(message, tip, usage_of(nullptr));
}

// This and invalid_value are the only errors without a usage line; the message already shows the
// form the argument takes.
CommandLineExit Parser::missing_value(const ArgSpec& arg) const {
  StyledText message = error_text().plain("a value is required for '");
  append_arg_display(message, arg);
  message.plain("' but none was supplied");
  return report(message, std::nullopt, std::nullopt);
}

CommandLineExit Parser::used_twice(const CommandSpec* context, const ArgSpec& arg) const {
  StyledText message = error_text().plain("the argument '");
  append_arg_display(message, arg);
  message.plain("' cannot be used multiple times");
  return report(message, std::nullopt, usage_of(context));
}

// Reached from both sides, whether the option or the word came first; the text names the option
// first in either case.
CommandLineExit Parser::given_twice(const CommandSpec* context, const ArgSpec& arg,
                                    const PositionalSpec& positional) const {
  StyledText message = error_text().plain("the argument '");
  append_arg_display(message, arg);
  message.plain("' cannot be used with '").valid(positional_display(positional)).plain("'");
  return report(message, std::nullopt, usage_of(context));
}

CommandLineExit Parser::unexpected_value(const CommandSpec* context, const ArgSpec& arg,
                                         std::string_view value) const {
  // The value arrives here unchecked, as flags and help refuse it before take_arg tests for UTF-8.
  if (!is_valid_utf8(value)) return invalid_utf8(context);
  StyledText message = error_text().plain("unexpected value '").invalid(value).plain("' for '");
  append_arg_display(message, arg);
  message.plain("' found; no more were expected");
  return report(message, std::nullopt, usage_of(context));
}

// Expects text that is valid UTF-8: take_arg has checked a typed value by then, and the other
// caller passes a default from the table.
CommandLineExit Parser::invalid_value(const ArgSpec& arg, std::string_view text, std::string_view reason) const {
  StyledText message = error_text().plain("invalid value '").invalid(text).plain("' for '");
  append_arg_display(message, arg);
  message.plain("': ").plain(reason);
  return report(message, std::nullopt, std::nullopt);
}

CommandLineExit Parser::invalid_utf8(const CommandSpec* context) const {
  return report(error_text().plain("invalid UTF-8 was detected in one or more arguments"), std::nullopt,
                usage_of(context));
}

CommandLineExit Parser::missing_subcommand() const {
  StyledText message = error_text().plain("'").literal(name_).plain("' requires a subcommand but one was not provided");
  message.plain("\n  [subcommands: ");
  // Each name can be followed by a comma because "help" always closes the list: "[subcommands:
  // map, mcp, help]".
  for (const CommandSpec& subcommand : top_command().subcommands) message.valid(subcommand.name).plain(", ");
  message.valid(kHelpCommandName).plain("]");
  return report(message, std::nullopt, usage_of(nullptr));
}

CommandLineExit Parser::decode_failure(const std::string& reason) const {
  // Drawn from the definition itself, so the usage names the command, not the
  // invocation.
  return report(error_text().plain(reason), std::nullopt,
                usage_line(top_command().name, nullptr, styling_.on_stderr));
}

}  // namespace

// Doesn't rely on the parser having filled the matches: each required value is tested for presence
// and for its type before std::get, which throws on the wrong alternative. The first one lacking
// ends the decoding with an error.
Result<Cli> decode_cli(const ArgMatches& matches) {
  if (!matches.subcommand) return Error("a subcommand is required but one was not provided");
  const std::string& name = *matches.subcommand;
  // The server command takes no options but help, so its matches are not looked at.
  if (name == "mcp") return Cli{Mcp{}};
  if (name != "map") return Error("the subcommand '" + name + "' wasn't recognized");

  const auto missing = [](std::string_view id) {
    return Error("the following required argument was not provided: " + std::string(id));
  };
  Map map;
  const auto path = matches.values.find("path");
  if (path == matches.values.end() || !std::holds_alternative<std::string>(path->second)) return missing("path");
  map.path = std::get<std::string>(path->second);
  const auto json = matches.values.find("json");
  if (json == matches.values.end() || !std::holds_alternative<bool>(json->second)) return missing("json");
  map.json = std::get<bool>(json->second);
  const auto budget = matches.values.find("budget");
  if (budget == matches.values.end() || !std::holds_alternative<std::uint64_t>(budget->second)) return missing("budget");
  map.budget = std::get<std::uint64_t>(budget->second);
  // The options of the settings: absent ones leave the environment's say.
  const auto texts = [&](std::string_view id) {
    // An absent list and an empty one come out the same, as an empty vector.
    const auto found = matches.values.find(id);
    if (found == matches.values.end() || !std::holds_alternative<std::vector<std::string>>(found->second)) {
      return std::vector<std::string>{};
    }
    return std::get<std::vector<std::string>>(found->second);
  };
  const auto text = [&](std::string_view id) -> std::optional<std::string> {
    // Keeps absence visible as nullopt, so that a setting not given on the command line can be
    // told from one that was.
    const auto found = matches.values.find(id);
    if (found == matches.values.end() || !std::holds_alternative<std::string>(found->second)) return std::nullopt;
    return std::get<std::string>(found->second);
  };
  map.options = SettingOptions{
      .focus = texts("focus"), .mentions = texts("mentions"), .ranking = text("ranking"), .languages = text("languages"),
      .format = text("format")};
  return Cli{map};
}

// The temporary parser lives until the end of this statement, and so does its reference to `args`,
// so the whole parse runs while both are valid.
std::variant<Cli, CommandLineExit> parse_command_line(const std::vector<std::string>& args, ParserStyling styling) {
  return Parser(args, styling).parse_top();
}

}  // namespace brevlo
