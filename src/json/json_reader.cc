/*
 * Recursive-descent JSON reading over text_, with index_ as the single cursor that each step moves
 * forward. read_value looks at the next byte, then either reads a scalar or loops over
 * next_array_element or next_object_key, calling itself for the contents, while skip_value walks
 * the same grammar with its own stack and builds nothing. The stepping functions leave a closing
 * bracket or brace unread, so the caller has to consume it. Positions in messages come from
 * index_: error_here is used once the offending byte has been consumed, error_at_next while it is
 * still ahead, and swapping them shifts the reported column. A failed call leaves index_ and
 * depth_ where they stood.
 */
#include "json/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "common/utf8.h"
#include "json/json_type_error.h"

namespace brevlo {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a byte that is no hex digit, which read_hex_escape turns into a fault.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The branches follow the payload each length can carry: 7, 11, 16 and 21 bits. For example 0x20AC
// takes the third branch and becomes E2 82 AC. Surrogates are not checked here; scan_escape
// refuses or combines them first.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Length of the well-formed UTF-8 sequence at the start of `rest`, or 0.
std::size_t utf8_sequence_at(std::string_view rest) {
  // front() needs at least one byte, which scan_string ensures by testing for the end of the text
  // first. The length is compared with what is left, so a sequence cut off by the end of the text
  // counts as malformed.
  const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(rest.front()));
  if (length > rest.size() || !is_valid_utf8(rest.substr(0, length))) return 0;
  return length;
}

// A decimal number text that the grammar has already accepted, as a double.
// Nothing when it is too large for one; a magnitude too small becomes zero.
std::optional<double> number_to_double(std::string_view text) {
  double value = 0;
  // from_chars reports overflow and underflow with the same error code and leaves value untouched,
  // so the error alone cannot decide between refusing and returning zero.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (ec == std::errc()) return value;
  // Out of range either way: strtod tells overflow (infinity) from underflow.
  const std::string copy(text);
  // strtod needs a terminated string, which a view into the text is not, hence the copy. 1e400
  // gives infinity and is refused; 1e-400 gives a value at or near zero and is accepted.
  value = std::strtod(copy.c_str(), nullptr);
  if (std::isinf(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<char> JsonReader::skip_whitespace() {
  while (index_ < text_.size()) {
    const char c = text_[index_];
    // These four bytes are the only whitespace JSON allows; anything else is returned for the
    // caller to judge.
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    ++index_;
  }
  return std::nullopt;
}

Error JsonReader::error_at(std::size_t index, std::string_view text) const {
  const std::string_view before = text_.substr(0, index);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_break = before.rfind('\n');
  const std::size_t column = last_break == std::string_view::npos ? index : index - last_break - 1;
  return Error(std::string(text) + " at line " + std::to_string(line) + " column " + std::to_string(column));
}

Error JsonReader::error_here(std::string_view text) const { return error_at(index_, text); }

Error JsonReader::error_at_next(std::string_view text) const {
  // The next byte is counted as if it had been read, which makes its column 1-based; the minimum
  // keeps the position at the text's length when nothing follows.
  return error_at(std::min(text_.size(), index_ + 1), text);
}

Status JsonReader::enter_nested() {
  // Tested before counting, so depth_ stays within kMaxDepth and with it the recursion of
  // read_value. Each success needs a matching leave_nested once the container is closed.
  if (depth_ == kMaxDepth) return error_at_next("recursion limit exceeded");
  ++depth_;
  return {};
}

Status JsonReader::read_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index_ == text_.size()) return error_here("EOF while parsing a value");
    // The byte is consumed before it is compared, so the fault lands on the byte that differs.
    // What follows the word is not examined: in "truex" the x is left for the next call to refuse.
    const char c = text_[index_++];
    if (c != expected) return error_here("expected ident");
  }
  return {};
}

// A number that the text ends inside: read as a value, it is a value the
// text ends before, as a cut-short `true` is; only skipped (a member nobody
// reads), it is an invalid number like one followed by a wrong character.
// Either is placed at the text's length.
Result<JsonValue> JsonReader::read_number(bool negative, bool convert) {
  const std::string_view cut_short = convert ? "EOF while parsing a value" : "invalid number";
  // Steps back over the consumed '-', so that the text later converted includes its sign.
  const std::size_t start = negative ? index_ - 1 : index_;
  if (index_ == text_.size()) return error_here(cut_short);
  const char lead = text_[index_++];
  if (lead == '0') {
    // A leading zero must stand alone. In "01" the zero is consumed and the 1 is not, so the fault
    // is placed at column 2.
    if (index_ < text_.size() && is_digit(text_[index_])) return error_at_next("invalid number");
  } else if (is_digit(lead)) {
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  } else {
    return error_here("invalid number");
  }
  const std::size_t integer_end = index_;

  bool fraction_or_exponent = false;
  if (index_ < text_.size() && text_[index_] == '.') {
    fraction_or_exponent = true;
    ++index_;
    const std::size_t digits = index_;
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
    // No digit after the point: "1." at the end of the text is cut short, while "1.x" is a wrong
    // character and is placed at the x.
    if (index_ == text_.size() && index_ == digits) return error_here(cut_short);
    if (index_ == digits) return error_at_next("invalid number");
  }
  if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
    fraction_or_exponent = true;
    ++index_;
    if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) ++index_;
    if (index_ == text_.size()) return error_here(cut_short);
    // At least one exponent digit is required. The increment consumes the byte even when it is
    // wrong, which is why error_here fits.
    if (!is_digit(text_[index_++])) return error_here("invalid number");
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  }

  // A placeholder null: with convert false the caller looks only at whether there was an error.
  // Returning here also lets 1e999 be skipped although it could not be read.
  if (!convert) return JsonValue();
  const std::string_view number = text_.substr(start, index_ - start);
  if (!fraction_or_exponent) {
    // Integers stay exact within 64 bits; -0 and anything larger are doubles.
    const std::string_view digits = text_.substr(negative ? start + 1 : start, integer_end - start - negative);
    std::uint64_t magnitude = 0;
    // Fails on overflow, so 18446744073709551616 (2^64) falls through to the double conversion
    // below.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    (void)end;
    if (ec == std::errc()) {
      constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
      if (!negative) return JsonValue(magnitude);
      // Zero is left out because a signed integer cannot hold the sign of -0. The upper bound lets
      // in -9223372036854775808, whose magnitude is exactly 2^63.
      if (magnitude != 0 && magnitude <= kMinMagnitude) {
        // The subtraction is unsigned and wraps, so 2^63 needs no signed negation, which would
        // overflow. For magnitude 5 it gives 2^64 - 5, which converts to -5.
        return JsonValue(static_cast<std::int64_t>(0 - magnitude));
      }
    }
  }
  std::optional<double> value = number_to_double(number);
  if (!value) return error_here("number out of range");
  return JsonValue(*value);
}

Result<unsigned> JsonReader::read_hex_escape() {
  // The unsigned subtraction relies on index_ never passing the end of the text.
  if (text_.size() - index_ < 4) {
    // Moves to the end so that the fault is placed at the text's length, even if some of the
    // digits were there.
    index_ = text_.size();
    return error_here("EOF while parsing a string");
  }
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(text_[index_++]);
    if (digit < 0) return error_here("invalid escape");
    // Most significant digit first: 00e9 runs through 0, 0, 14 and ends at 14 * 16 + 9 = 233.
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// Called with the backslash already consumed. A null out still goes through the form checks but
// appends nothing.
Status JsonReader::scan_escape(std::string* out) {
  if (index_ == text_.size()) return error_here("EOF while parsing a string");
  const char c = text_[index_++];
  char plain = 0;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': break;
    default: return error_here("invalid escape");
  }
  if (c != 'u') {
    if (out) out->push_back(plain);
    return {};
  }

  Result<unsigned> unit = read_hex_escape();
  if (!unit) return unit.error();
  // A skipped string only has to be well-formed JSON, and JSON allows
  // unpaired surrogate escapes.
  if (!out) return {};
  // A trailing surrogate cannot come first. With this range gone, a unit outside 0xD800..0xDBFF is
  // a complete code point by itself.
  if (*unit >= 0xDC00 && *unit <= 0xDFFF) return error_here("lone leading surrogate in hex escape");
  if (*unit < 0xD800 || *unit > 0xDBFF) {
    append_utf8(*out, *unit);
    return {};
  }
  // A leading surrogate must be followed at once by the escape of a trailing one.
  for (char expected : {'\\', 'u'}) {
    if (index_ == text_.size()) return error_here("EOF while parsing a string");
    if (text_[index_++] != expected) return error_here("unexpected end of hex escape");
  }
  Result<unsigned> trailing = read_hex_escape();
  if (!trailing) return trailing.error();
  if (*trailing < 0xDC00 || *trailing > 0xDFFF) return error_here("lone leading surrogate in hex escape");
  append_utf8(*out, 0x10000 + ((*unit - 0xD800) << 10) + (*trailing - 0xDC00));
  return {};
}

Status JsonReader::scan_string(std::string* out) {
  // Start of the stretch not yet copied to out. Plain bytes are appended in one piece when a
  // quotation mark or backslash ends the stretch.
  std::size_t run = index_;
  while (true) {
    if (index_ == text_.size()) return error_here("EOF while parsing a string");
    const auto byte = static_cast<unsigned char>(text_[index_]);
    if (byte == '"' || byte == '\\') {
      if (out) out->append(text_.substr(run, index_ - run));
      ++index_;
      if (byte == '"') return {};
      if (Status escaped = scan_escape(out); !escaped) return escaped;
      // The escape has been appended decoded, so the next stretch starts after its source bytes.
      run = index_;
    } else if (byte < 0x20) {
      ++index_;
      return error_here("control character (\\u0000-\\u001F) found while parsing a string");
    } else if (byte < 0x80) {
      ++index_;
    } else {
      // A multi-byte sequence is checked and passed as a whole, so the loop always stands on the
      // first byte of a character. This check also applies to strings that are only skipped.
      const std::size_t length = utf8_sequence_at(text_.substr(index_));
      if (length == 0) return error_at_next("invalid unicode code point");
      index_ += length;
    }
  }
}

Result<std::string> JsonReader::read_string_body() {
  std::string out;
  if (Status read = scan_string(&out); !read) return read.error();
  return out;
}

Result<bool> JsonReader::next_array_element(bool& first) {
  std::optional<char> next = skip_whitespace();
  if (!next) return error_at_next("EOF while parsing a list");
  if (*next == ']') return false;
  // A comma before the first element is not taken as a separator. It falls to the next branch,
  // which returns true, and read_value then refuses the comma with "expected value".
  if (*next == ',' && !first) {
    ++index_;
    next = skip_whitespace();
  } else if (first) {
    first = false;
  } else {
    return error_at_next("expected `,` or `]`");
  }
  if (!next) return error_at_next("EOF while parsing a value");
  // Reached only after a comma, since a bracket directly following an element or the opening has
  // already returned false.
  if (*next == ']') return error_at_next("trailing comma");
  return true;
}

// Two layers of result: an error is a fault, while a success holding nothing means the object ends
// here. The caller keeps the same `first` for the whole object.
Result<std::optional<std::string>> JsonReader::next_object_key(bool& first) {
  std::optional<char> next = skip_whitespace();
  if (!next) return error_at_next("EOF while parsing an object");
  if (*next == '}') return std::optional<std::string>();
  if (*next == ',' && !first) {
    ++index_;
    next = skip_whitespace();
  } else if (first) {
    first = false;
  } else {
    return error_at_next("expected `,` or `}`");
  }
  if (!next) return error_at_next("EOF while parsing a value");
  if (*next == '}') return error_at_next("trailing comma");
  if (*next != '"') return error_at_next("key must be a string");
  ++index_;
  Result<std::string> key = read_string_body();
  if (!key) return key.error();
  return std::optional<std::string>(std::move(*key));
}

Status JsonReader::read_colon() {
  std::optional<char> next = skip_whitespace();
  if (!next) return error_at_next("EOF while parsing an object");
  if (*next != ':') return error_at_next("expected `:`");
  ++index_;
  return {};
}

Status JsonReader::end_array() {
  std::optional<char> next = skip_whitespace();
  if (!next) return error_at_next("EOF while parsing a list");
  if (*next == ']') {
    ++index_;
    return {};
  }
  if (*next == ',') {
    ++index_;
    // Besides testing for the bracket, this call moves to the extra element, so "trailing
    // characters" is placed there: at column 4 when only one element of "[1,2]" was wanted.
    if (skip_whitespace() == ']') return error_at_next("trailing comma");
  }
  return error_at_next("trailing characters");
}

void JsonReader::pass_closer(char closer) {
  if (skip_whitespace() == closer) ++index_;
}

Status JsonReader::end() {
  if (skip_whitespace()) return error_at_next("trailing characters");
  return {};
}

// The first byte decides the kind of value. It is only looked at before the switch, so a byte that
// starts no value is reported with error_at_next.
Result<JsonValue> JsonReader::read_value() {
  std::optional<char> next = skip_whitespace();
  if (!next) return error_at_next("EOF while parsing a value");
  switch (*next) {
    case 'n':
      ++index_;
      if (Status ident = read_ident("ull"); !ident) return ident.error();
      return JsonValue();
    case 't':
      ++index_;
      if (Status ident = read_ident("rue"); !ident) return ident.error();
      return JsonValue(true);
    case 'f':
      ++index_;
      if (Status ident = read_ident("alse"); !ident) return ident.error();
      return JsonValue(false);
    case '-':
      ++index_;
      return read_number(true);
    case '"': {
      ++index_;
      Result<std::string> text = read_string_body();
      if (!text) return text.error();
      return JsonValue(std::move(*text));
    }
    case '[': {
      // Must come before the bracket is consumed, so that a refusal is placed at the bracket that
      // goes too deep.
      if (Status nested = enter_nested(); !nested) return nested.error();
      ++index_;
      JsonArray elements;
      bool first = true;
      while (true) {
        Result<bool> more = next_array_element(first);
        if (!more) return more.error();
        if (!*more) break;
        Result<JsonValue> element = read_value();
        if (!element) return element;
        elements.push_back(std::move(*element));
      }
      ++index_;
      leave_nested();
      return JsonValue(std::move(elements));
    }
    case '{': {
      if (Status nested = enter_nested(); !nested) return nested.error();
      ++index_;
      // Members are gathered in input order and sorted once by the JsonObject constructor, which
      // also settles repeated keys; inserting each into sorted place would shift later members
      // every time.
      std::vector<JsonMember> members;
      bool first = true;
      while (true) {
        Result<std::optional<std::string>> key = next_object_key(first);
        if (!key) return key.error();
        if (!*key) break;
        if (Status colon = read_colon(); !colon) return colon.error();
        Result<JsonValue> value = read_value();
        if (!value) return value;
        members.push_back(JsonMember{std::move(**key), std::move(*value)});
      }
      ++index_;
      leave_nested();
      return JsonValue(JsonObject(std::move(members)));
    }
    default:
      if (is_digit(*next)) return read_number(false);
      return error_at_next("expected value");
  }
}

Result<std::string> JsonReader::read_found() {
  std::optional<char> next = skip_whitespace();
  // An empty optional equals no character, so at the end of the text these tests fail and
  // read_value below reports the fault.
  if (next == '[') return std::string("sequence");
  if (next == '{') return std::string("map");
  if (next == '"') {
    ++index_;
    Result<std::string> text = read_string_body();
    if (!text) return text.error();
    return describe_found_string(*text);
  }
  Result<JsonValue> scalar = read_value();
  if (!scalar) return scalar.error();
  return describe_found(*scalar);
}

// Each round passes one scalar or one opening, then closes whatever ends and moves to the next
// value. For {"a":[1]} the rounds are: the brace with its key and colon, the bracket, then 1
// followed by both closers.
Status JsonReader::skip_value() {
  // The open containers, innermost last: '[' or '{'.
  std::string open;
  while (true) {
    // One value, or the opening of a container.
    std::optional<char> next = skip_whitespace();
    if (!next) return error_at_next("EOF while parsing a value");
    bool opened = false;
    switch (*next) {
      case 'n':
        ++index_;
        if (Status ident = read_ident("ull"); !ident) return ident;
        break;
      case 't':
        ++index_;
        if (Status ident = read_ident("rue"); !ident) return ident;
        break;
      case 'f':
        ++index_;
        if (Status ident = read_ident("alse"); !ident) return ident;
        break;
      case '"':
        ++index_;
        if (Status text = scan_string(nullptr); !text) return text;
        break;
      case '[':
      case '{':
        ++index_;
        open.push_back(*next);
        opened = true;
        break;
      case '-':
        ++index_;
        if (Result<JsonValue> number = read_number(true, false); !number) return number.error();
        break;
      default:
        if (!is_digit(*next)) return error_at_next("expected value");
        if (Result<JsonValue> number = read_number(false, false); !number) return number.error();
    }

    // Close what ends here; stop once the outermost value is complete, or
    // step to where the next value starts.
    bool after_value = !opened;
    while (true) {
      // Returns before looking further, so whatever follows the outermost value stays unread for
      // the caller.
      if (open.empty()) return {};
      const char frame = open.back();
      const char closer = frame == '[' ? ']' : '}';
      next = skip_whitespace();
      if (!next) return error_at_next(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
      if (*next == closer) {
        ++index_;
        open.pop_back();
        // The container just closed is itself a complete value in the one around it.
        after_value = true;
        continue;
      }
      if (after_value) {
        if (*next != ',') return error_at_next(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
        ++index_;
      }
      break;
    }
    // open cannot be empty here, as that case has returned. Key and colon are consumed now, so the
    // next round starts at a value in arrays and objects alike.
    if (open.back() == '{') {
      next = skip_whitespace();
      if (!next) return error_at_next("EOF while parsing an object");
      if (*next != '"') return error_at_next("key must be a string");
      ++index_;
      if (Status key = scan_string(nullptr); !key) return key;
      if (Status colon = read_colon(); !colon) return colon;
    }
  }
}

Result<JsonValue> parse_json_value(std::string_view text) {
  JsonReader reader(text);
  Result<JsonValue> value = reader.read_value();
  if (!value) return value;
  // read_value stops right after the value, so without this check "1 2" would be accepted as 1.
  if (Status end = reader.end(); !end) return end.error();
  return value;
}

}  // namespace brevlo
