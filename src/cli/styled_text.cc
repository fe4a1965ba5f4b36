#include "cli/styled_text.h"

namespace brevlo {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kBoldUnderline = "\x1b[1m\x1b[4m";
constexpr std::string_view kBoldRed = "\x1b[1m\x1b[31m";
constexpr std::string_view kYellow = "\x1b[33m";
constexpr std::string_view kGreen = "\x1b[32m";

}  // namespace

StyledText& StyledText::plain(std::string_view text) {
  text_ += text;
  visible_size_ += text.size();
  return *this;
}

StyledText& StyledText::wrap(std::string_view style, std::string_view text) {
  if (styled_ && !text.empty()) {
    text_ += style;
    text_ += text;
    text_ += kReset;
    visible_size_ += text.size();
    return *this;
  }
  return plain(text);
}

StyledText& StyledText::heading(std::string_view text) { return wrap(kBoldUnderline, text); }
StyledText& StyledText::literal(std::string_view text) { return wrap(kBold, text); }
StyledText& StyledText::error_label() { return wrap(kBoldRed, "error:"); }
StyledText& StyledText::invalid(std::string_view text) { return wrap(kYellow, text); }
StyledText& StyledText::valid(std::string_view text) { return wrap(kGreen, text); }

StyledText& StyledText::append(const StyledText& other) {
  text_ += other.text_;
  visible_size_ += other.visible_size_;
  return *this;
}

}  // namespace brevlo
