#include "context_map/context_map_outline.h"

#include <cstddef>

#include "json/json_string.h"

namespace brevlo {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kIndent = "  ";

// The length of the character at `text[i]` that is written as \uHHHH (a C1
// control, U+2028 or U+2029), or 0.
std::size_t unicode_break_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  if (byte(i) == 0xC2 && i + 1 < text.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) return 2;
  if (byte(i) == 0xE2 && i + 2 < text.size() && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
    return 3;
  }
  return 0;
}

// The letter after the backslash for a one-byte escape ('x' for \xHH), or 0
// to copy the byte.
char byte_escape(unsigned char byte) {
  switch (byte) {
    case '\\': return '\\';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return byte < 0x20 || byte == 0x7F ? 'x' : 0;
  }
}

// Appends `text` escaped; `opens_line` for a path, whose opening space would
// read as a declaration's indent.
void append_text(std::string& out, std::string_view text, bool opens_line) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    const std::size_t unicode = unicode_break_length(text, i);
    const char escape = byte == ' ' && i == 0 && opens_line ? 'x' : byte_escape(byte);
    if (unicode == 0 && escape == 0) {
      ++i;
      continue;
    }
    out.append(text.data() + run, i - run);
    if (unicode != 0) {
      // Two bytes hold 0x80-0x9F; three hold U+2028 or U+2029.
      const unsigned point = unicode == 2 ? static_cast<unsigned char>(text[i + 1]) : 0x2000 + (text[i + 2] & 0x3F);
      const char seq[6] = {'\\', 'u', kHex[point >> 12], kHex[(point >> 8) & 0xF], kHex[(point >> 4) & 0xF],
                           kHex[point & 0xF]};
      out.append(seq, 6);
      i += unicode;
    } else if (escape == 'x') {
      const char seq[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(seq, 4);
      ++i;
    } else {
      const char seq[2] = {'\\', escape};
      out.append(seq, 2);
      ++i;
    }
    run = i;
  }
  out.append(text.data() + run, text.size() - run);
}

std::uint64_t text_size(std::string_view text, bool opens_line) {
  std::uint64_t size = text.size();
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t unicode = unicode_break_length(text, i); unicode != 0) {
      size += 6 - unicode;
      i += unicode;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == ' ' && i == 0 && opens_line) {
      size += 3;
    } else if (const char escape = byte_escape(byte); escape != 0) {
      size += escape == 'x' ? 3 : 1;
    }
    ++i;
  }
  return size;
}

const std::string& shown_text(const SymbolEntry& symbol) { return symbol.signature ? *symbol.signature : symbol.name; }

// A declaration's line whose text takes `text_bytes`.
std::uint64_t outline_symbol_size(const SymbolEntry& symbol, std::uint64_t text_bytes) {
  return kIndent.size() + decimal_digits(symbol.line) + 1 + symbol_kind_text(symbol.kind).size() + 1 + text_bytes + 1;
}

}  // namespace

std::string write_outline(const ContextMap& map) {
  std::string out;
  // One byte more, for the line feed that both commands put after the map.
  out.reserve(outline_size(map) + 1);
  append_text(out, map.root, true);
  out.push_back('\n');
  for (const FileEntry& file : map.files) {
    append_text(out, file.path, true);
    out.push_back('\n');
    for (const SymbolEntry& symbol : file.symbols) {
      out.append(kIndent);
      append_json_uint(out, symbol.line);
      out.push_back(' ');
      out.append(symbol_kind_text(symbol.kind));
      out.push_back(' ');
      append_text(out, shown_text(symbol), false);
      out.push_back('\n');
    }
  }
  return out;
}

std::uint64_t outline_size(const ContextMap& map) {
  std::uint64_t size = outline_root_size(map.root);
  for (const FileEntry& file : map.files) {
    size += outline_file_size(file.path);
    for (const SymbolEntry& symbol : file.symbols) size += outline_symbol_size(symbol);
  }
  return size;
}

std::uint64_t outline_root_size(const std::string& root) { return text_size(root, true) + 1; }

std::uint64_t outline_file_size(const std::string& path) { return text_size(path, true) + 1; }

std::uint64_t outline_symbol_size(const SymbolEntry& symbol) {
  return outline_symbol_size(symbol, text_size(shown_text(symbol), false));
}

std::uint64_t outline_symbol_size_at_least(const SymbolEntry& symbol) {
  // Escapes only lengthen a text.
  return outline_symbol_size(symbol, shown_text(symbol).size());
}

std::uint64_t outline_text_size(std::string_view text) { return text_size(text, false); }

}  // namespace brevlo
