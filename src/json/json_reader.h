#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "json/json_value.h"

namespace brevlo {

// A strict JSON reader over one text, driven token by token so that a typed
// record (the JSON-RPC request) can be read straight from the text with
// precise fault positions.
//
// Every error message ends in " at line {} column {}". Faults found at a byte
// are placed at that byte (1-based), or at the end of the text when it ended
// too early; other faults at the number of bytes read so far.
class JsonReader {
 public:
  // Arrays and objects open at once, the outermost included.
  static constexpr int kMaxDepth = 127;

  explicit JsonReader(std::string_view text) : text_(text) {}

  // Skips whitespace and returns the next byte without consuming it, or
  // nothing at the end of the text.
  std::optional<char> skip_whitespace();
  void advance() { ++index_; }

  // The message `text` placed after the bytes read so far.
  Error error_here(std::string_view text) const;
  // The message `text` placed at the next byte, or at the end of the text.
  Error error_at_next(std::string_view text) const;

  // With an opening bracket or brace as the next byte: counts one more level
  // of nesting, refusing the 128th with "recursion limit exceeded".
  Status enter_nested();
  void leave_nested() { --depth_; }

  // One whole value.
  Result<JsonValue> read_value();

  // Checks one value and throws it away. Uses a stack of its own rather than
  // recursion and has no nesting limit, so no input can exhaust the call stack.
  Status skip_value();

  // With the opening quotation mark consumed: the string's content, up to and
  // including the closing quotation mark.
  Result<std::string> read_string_body();

  // Reads a scalar found where another type was wanted and names it as
  // describe_found does; an array or object is named without being read.
  Result<std::string> read_found();

  // Steps through an array whose opening bracket is consumed. True when an
  // element follows (the reader stands before it); false when the closing
  // bracket follows (not consumed). `first` is true before the first call.
  Result<bool> next_array_element(bool& first);

  // Steps through an object whose opening brace is consumed: the next key, or
  // nothing when the closing brace follows (not consumed).
  Result<std::optional<std::string>> next_object_key(bool& first);

  // The colon after a key.
  Status read_colon();

  // After the wanted elements of an array: its closing bracket, refusing
  // further elements ("trailing characters") and a trailing comma.
  Status end_array();

  // After a fault inside an array or object that carries no position of its
  // own: skips whitespace and a closing `closer`, so that the fault is placed
  // after the container when it ended there.
  void pass_closer(char closer);

  // Only whitespace may follow: "trailing characters" otherwise.
  Status end();

 private:
  // The number whose '-' (if `negative`) is consumed. Without `convert` only
  // its form is checked: any well-formed number may be skipped, however large.
  Result<JsonValue> read_number(bool negative, bool convert = true);
  Status read_ident(std::string_view rest);
  // Reads a string into `out`, or only checks it when `out` is null; an
  // unpaired surrogate escape is refused only when reading.
  Status scan_string(std::string* out);
  Status scan_escape(std::string* out);
  Result<unsigned> read_hex_escape();
  Error error_at(std::size_t index, std::string_view text) const;

  std::string_view text_;
  std::size_t index_ = 0;
  int depth_ = 0;
};

// `text` as one JSON value with nothing but whitespace around it.
Result<JsonValue> parse_json_value(std::string_view text);

}  // namespace brevlo
