#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brevlo {

// Text of the command-line parser's help and error screens, built piece by
// piece with a role for each piece. With styling off every piece is written
// plain; with it on, a styled piece is wrapped in escape sequences and a reset.
class StyledText {
 public:
  explicit StyledText(bool styled) : styled_(styled) {}

  StyledText& plain(std::string_view text);
  // "Usage:", "Commands:", "Options:": bold and underlined.
  StyledText& heading(std::string_view text);
  // Names the user types as they stand (program, subcommand and option
  // names): bold.
  StyledText& literal(std::string_view text);
  // "error:": bold red.
  StyledText& error_label();
  // What the user typed wrongly: yellow.
  StyledText& invalid(std::string_view text);
  // What the user could type instead, and the "tip:" label: green.
  StyledText& valid(std::string_view text);
  StyledText& append(const StyledText& other);

  bool styled() const { return styled_; }
  // Bytes of the text without the escape sequences: the width in columns for
  // the ASCII texts of the help screens.
  std::size_t visible_size() const { return visible_size_; }
  const std::string& str() const { return text_; }

 private:
  StyledText& wrap(std::string_view style, std::string_view text);

  bool styled_;
  std::string text_;
  std::size_t visible_size_ = 0;
};

}  // namespace brevlo
