"""The names a source file uses in its code: comments, strings and keywords left out.

A small lexer per language (TypeScript/JavaScript, Python, Rust, Ruby, PHP,
and one for C, C++, Java, C# and Go with each language's keywords), written for
bench/map-quality's yardstick and kept apart from brevlo's own code, so that
the yardstick does not share brevlo's mistakes. It reads bytes and returns
the set of identifier tokens met in code:

- comments are skipped, and so are the texts of strings, characters, regular
  expression literals and Rust lifetimes; the code inside template literals'
  `${...}` and f-strings' `{...}` is read as code;
- reserved words never count; a word that is a keyword only in some places
  (`of`, `as`, `type`, `match`, `union`) counts unless the next token shows the
  keyword's use (`for (x of xs)` does not use `of`, `of(1)` and `import { of }`
  do); a word after `.` is a property and always counts;
- TypeScript's predefined type names (`string`, `number`, ...) count only as
  properties.

It is a lexer, not a parser: JSX text between tags is read as code, a `/`
after `)` or `}` is taken for division, C#'s and PHP's interpolated strings
are skipped whole, and Ruby's variables (`@x`, `$x`), symbols and hash labels
and PHP's `$variables` are not names.
"""
import re

_JS_RESERVED = set(b"""
break case catch class const continue debugger default delete do else enum export extends false finally for
function if import in instanceof new null return super switch this throw true try typeof var void while with
yield let static await implements interface package private protected public
""".split())
_JS_CONTEXTUAL = set(b"""
abstract accessor as asserts async declare from get infer is keyof module namespace of out override readonly
satisfies set type unique
""".split())
_TS_TYPE_NAMES = set(b"any bigint boolean never number object string symbol unknown undefined".split())
# After these, a '/' starts a regular expression rather than a division.
_JS_BEFORE_EXPRESSION = set(b"return typeof case in of new delete void throw instanceof yield await else do".split())

_PY_KEYWORDS = set(b"""
False None True and as assert async await break class continue def del elif else except finally for from global
if import in is lambda nonlocal not or pass raise return try while with yield
""".split())
_PY_SOFT = set(b"match case type".split())

_RUST_KEYWORDS = set(b"""
as async await break const continue crate dyn else enum extern false fn for if impl in let loop match mod move mut
pub ref return self Self static struct super trait true type unsafe use where while abstract become box do final
macro override priv try typeof unsized virtual yield gen
""".split())
_RUST_WEAK = set(b"union macro_rules auto".split())

# Tokens after which a contextual word is still a name: it is called, listed, assigned or read.
_NAME_FOLLOWERS = set(b"( ) , } ; . = : ? < ! ] =>".split()) | {None}

_WORD_START, _WORD_REST = rb"[A-Za-z_\x80-\xff]", rb"[A-Za-z0-9_\x80-\xff]*"
_NUMBER = rb"\d\w*(?:\.\d\w*)?"
_PUNCT = rb"=>|\?\.|[^\s\w]"
_JS_TOKEN = re.compile(
    rb"\s*(?:(?P<word>[A-Za-z_$\x80-\xff][A-Za-z0-9_$\x80-\xff]*)|(?P<number>" + _NUMBER + rb")"
    rb"|(?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))"
    rb"|(?P<quoted>['\"])"
    rb"|(?P<punct>" + _PUNCT + rb"))", re.S | re.M)
_JS_REGEX = re.compile(rb"/(?:[^/\\\[\n]|\\.|\[(?:[^\]\\\n]|\\.)*\])+/[A-Za-z]*")
_TEMPLATE_TEXT = re.compile(rb"[^`\\$]*(?:(?:\\.|\$(?!\{))[^`\\$]*)*", re.S)

_PY_PREFIX = re.compile(rb"([rRbBuUfF]{1,2})?('\'\'|\"\"\"|'|\")")
_PY_TOKEN = re.compile(
    rb"(?:[ \t\f\r]|\\\r?\n)*(?:(?P<string>(?:[rRbBuUfF]{1,2})?['\"])|(?P<word>" + _WORD_START + _WORD_REST + rb")"
    rb"|(?P<number>" + _NUMBER + rb")|(?P<newline>\n)|(?P<comment>#[^\n]*)|(?P<punct>" + _PUNCT + rb"))")
_RUST_TOKEN = re.compile(
    rb"\s*(?:(?P<comment>//[^\n]*)|(?P<block>/\*)"
    rb"|(?P<quoted>(?:b|c)?\")|(?P<string>(?:b|c)?r(?P<hashes>#*)\".*?(?:\"(?P=hashes)|\Z))"
    rb"|(?P<raw>r#" + _WORD_START + _WORD_REST + rb")"
    rb"|(?P<char>b?'(?:[^'\\\n\x80-\xff]|[\xc0-\xff][\x80-\xbf]{1,3}|\\(?:x[0-9a-fA-F]{2}|u\{[0-9a-fA-F_]{1,8}\}|.))')"
    rb"|(?P<lifetime>'" + _WORD_START + _WORD_REST + rb")"
    rb"|(?P<word>" + _WORD_START + _WORD_REST + rb")|(?P<number>" + _NUMBER + rb")|(?P<punct>" + _PUNCT + rb"))",
    re.S)


_QUOTED_STOPS = {}


def _quoted_end(text, pos, quote, newline_ends):
    """Where the string whose text starts at pos ends: after its closing quote (one that no backslash escapes),
    at an unescaped newline when newline_ends, or at the end of the text. A loop of bytes.find rather than one
    pattern: a pattern of escapes, repeated, takes seconds on the long byte strings of generated files."""
    key = (quote, newline_ends)
    if key not in _QUOTED_STOPS:
        _QUOTED_STOPS[key] = re.compile(b"[^" + re.escape(quote) + (b"\\n" if newline_ends else b"") + b"]*")
    stop = _QUOTED_STOPS[key]
    end = len(text)
    while True:
        pos = stop.match(text, pos).end()
        if pos >= end:
            return end
        escaped = pos
        while text[escaped - 1] == 0x5C:  # a backslash; the opening quote stops the loop
            escaped -= 1
        if (pos - escaped) % 2 == 0:
            return pos + 1 if text[pos:pos + 1] == quote else pos
        pos += 1


class _Tokens:
    """Code tokens in order: (kind, bytes) with kind 'word', 'name' (never a keyword), 'literal' or 'punct'."""

    def __init__(self):
        self.items = []

    def add(self, kind, value=b""):
        self.items.append((kind, value))

    def last(self):
        return self.items[-1] if self.items else (None, None)


def _javascript(text):
    tokens = _Tokens()
    braces = []  # for each open '{': True when it opened a template's '${'
    pos, end = 0, len(text)
    while pos < end:
        m = _JS_TOKEN.match(text, pos)
        if not m:
            break
        kind, pos = m.lastgroup, m.end()
        if kind == "word":
            previous = tokens.last()[1]
            tokens.add("name" if previous in (b".", b"?.") else "word", m.group(kind))
        elif kind == "quoted":
            pos = _quoted_end(text, pos, m.group(kind), True)
            tokens.add("literal")
        elif kind == "number":
            tokens.add("literal")
        elif kind == "punct":
            value = m.group(kind)
            if value == b"`" or (value == b"}" and braces and braces[-1]):
                if value == b"}":
                    braces.pop()
                pos = _TEMPLATE_TEXT.match(text, pos).end()
                if text.startswith(b"${", pos):
                    braces.append(True)
                    pos += 2
                    tokens.add("punct", b"(")
                else:
                    pos += 1  # the closing '`'
                    tokens.add("literal")
                continue
            if value == b"/":
                before, previous = tokens.last()
                if not (before in ("word", "name", "literal") and previous not in _JS_BEFORE_EXPRESSION
                        or previous in (b")", b"]", b"}")):
                    regex = _JS_REGEX.match(text, m.start(kind))
                    if regex:
                        pos = regex.end()
                        tokens.add("literal")
                        continue
            if value == b"{":
                braces.append(False)
            elif value == b"}" and braces:
                braces.pop()
            tokens.add("punct", value)
    return _names(tokens.items, _JS_RESERVED | _TS_TYPE_NAMES, _JS_CONTEXTUAL)


def _python_string(text, pos, tokens):
    """Skips the string at pos (prefix included), reading an f-string's fields as code; returns the end."""
    m = _PY_PREFIX.match(text, pos)
    prefix, quote = (m.group(1) or b"").lower(), m.group(2)
    pos = m.end()
    formatted = b"f" in prefix
    skip = _python_string_text(quote, formatted)
    tokens.add("literal")
    while pos < len(text):
        pos = skip.match(text, pos).end()
        c = text[pos:pos + 1]
        if text.startswith(quote, pos):
            return pos + len(quote)
        if c == b"\\":
            pos += 2
            continue
        if c == b"\n" and len(quote) == 1:
            return pos
        if formatted and c == b"{":
            if text.startswith(b"{{", pos):
                pos += 2
                continue
            pos = _python_code(text, pos + 1, tokens, field=True)
            continue
        pos += 1  # a lone quote inside a triple-quoted string
    return pos


_PY_STRING_TEXT = {}


def _python_string_text(quote, formatted):
    """The pattern of a run of a string's bytes that cannot end it nor start a field."""
    key = (quote, formatted)
    if key not in _PY_STRING_TEXT:
        stops = b"\\\\" + quote[:1] + (b"" if len(quote) == 3 else b"\\n") + (b"{" if formatted else b"")
        _PY_STRING_TEXT[key] = re.compile(b"[^" + stops + b"]*")
    return _PY_STRING_TEXT[key]


def _python_code(text, pos, tokens, field=False):
    """Reads code from pos; in an f-string's field, up to its closing '}' (a format spec is skipped as text,
    but for its own nested fields). Returns where it stopped."""
    depth = 0
    end = len(text)
    while pos < end:
        m = _PY_TOKEN.match(text, pos)
        if not m:
            break
        kind = m.lastgroup
        if kind == "string":
            pos = _python_string(text, m.start(kind), tokens)
            continue
        pos = m.end()
        if kind == "word":
            previous = tokens.last()[1]
            tokens.add("name" if previous == b"." else "word", m.group(kind))
        elif kind == "number":
            tokens.add("literal")
        elif kind == "newline":
            tokens.add("newline")
        elif kind == "punct":
            value = m.group(kind)
            if field and depth == 0 and (value == b"}" or value in (b":", b"!") and not text.startswith(b"=", pos)):
                if value == b"!":  # a conversion: !r, !s or !a
                    pos += 1
                    continue
                if value == b":":  # the format spec: text, with fields of its own
                    while pos < end and text[pos:pos + 1] != b"}":
                        if text[pos:pos + 1] == b"{":
                            pos = _python_code(text, pos + 1, tokens, field=True)
                        else:
                            pos += 1
                    pos += 1
                return pos
            if value in (b"(", b"[", b"{"):
                depth += 1
            elif value in (b")", b"]", b"}"):
                depth -= 1
            tokens.add("punct", value)
    return pos


def _python(text):
    tokens = _Tokens()
    tokens.add("newline")
    _python_code(text, 0, tokens)
    items = tokens.items
    names = set()
    for i, (kind, value) in enumerate(items):
        # `from __future__ import annotations` turns a compiler feature on: no name of it is used.
        if kind == "word" and value == b"__future__" and items[i - 1][1] == b"from":
            j = i + 1
            while j < len(items) and items[j][0] != "newline":
                items[j] = ("literal", b"")
                j += 1
            continue
        if kind == "name":
            names.add(value)
        elif kind == "word" and value not in _PY_KEYWORDS:
            if value in _PY_SOFT and items[i - 1][0] == "newline":
                following = items[i + 1] if i + 1 < len(items) else (None, None)
                if following[0] in ("word", "literal") or following[1] in (b"[", b"{", b"-") \
                        or following[1] == b"(" and value != b"type":
                    continue  # `match x:`, `case [a, b]:`, `type Alias = ...`
            names.add(value)
    return names


def _rust_block_comment(text, pos):
    depth = 0
    while pos < len(text):
        if text.startswith(b"/*", pos):
            depth += 1
            pos += 2
        elif text.startswith(b"*/", pos):
            depth -= 1
            pos += 2
            if depth == 0:
                return pos
        else:
            pos += 1
    return pos


def _rust(text):
    tokens = _Tokens()
    pos, end = 0, len(text)
    # Inside `#[...]` or `#![...]`: the attribute's path counts, its arguments do not (`allow(clippy::x)`,
    # `doc(hidden)`, `inline(always)` use nothing), but for `derive(...)`'s, which name traits.
    attribute_depth, attribute_path_done, derive = 0, False, False
    while pos < end:
        m = _RUST_TOKEN.match(text, pos)
        if not m:
            break
        kind, pos = m.lastgroup, m.end()
        if attribute_depth and kind == "punct":
            value = m.group(kind)
            if value == b"[":
                attribute_depth += 1
            elif value == b"]":
                attribute_depth -= 1
            elif value in (b"(", b"=") and attribute_depth == 1:
                attribute_path_done = True
        elif not attribute_depth and kind == "punct" and m.group(kind) == b"[":
            items = tokens.items
            if items[-1:] == [("punct", b"#")] or items[-2:] == [("punct", b"#"), ("punct", b"!")]:
                attribute_depth, attribute_path_done, derive = 1, False, False
        if attribute_depth and kind == "word":
            if not attribute_path_done:
                derive = m.group(kind) == b"derive"
            elif not derive:
                tokens.add("literal")
                continue
        if kind == "word":
            previous = tokens.last()[1]
            tokens.add("name" if previous == b"." else "word", m.group(kind))
        elif kind == "raw":
            tokens.add("name", m.group(kind)[2:])
        elif kind == "block":
            pos = _rust_block_comment(text, m.start(kind))
        elif kind == "quoted":
            pos = _quoted_end(text, pos, b'"', False)
            tokens.add("literal")
        elif kind == "punct":
            tokens.add("punct", m.group(kind))
        elif kind != "comment":
            tokens.add("literal")
    return _names(tokens.items, _RUST_KEYWORDS, _RUST_WEAK)


def _names(items, reserved, contextual):
    names = set()
    for i, (kind, value) in enumerate(items):
        if kind == "name":
            names.add(value)
        elif kind == "word" and value not in reserved:
            if value in contextual:
                following = items[i + 1] if i + 1 < len(items) else (None, None)
                if following[1] not in _NAME_FOLLOWERS or following[1] == b"!" and value == b"macro_rules":
                    continue
            names.add(value)
    return names



_C_KEYWORDS = set(b"""
auto break case char const continue default do double else enum extern float for goto if inline int long register
restrict return short signed sizeof static struct switch typedef union unsigned void volatile while _Bool _Complex
_Imaginary _Alignas _Alignof _Atomic _Generic _Noreturn _Static_assert _Thread_local bool true false nullptr
alignas alignof static_assert thread_local typeof
""".split())
_CPP_KEYWORDS = _C_KEYWORDS | set(b"""
and and_eq asm bitand bitor catch char8_t char16_t char32_t class compl concept consteval constexpr constinit
const_cast co_await co_return co_yield decltype delete dynamic_cast explicit export friend mutable namespace new
noexcept not not_eq operator or or_eq private protected public reinterpret_cast requires static_cast template this
throw try typeid typename using virtual wchar_t xor xor_eq final override
""".split())
_CPP_CONTEXTUAL = set(b"import module".split())
_JAVA_KEYWORDS = set(b"""
abstract assert boolean break byte case catch char class const continue default do double else enum extends final
finally float for goto if implements import instanceof int interface long native new package private protected
public return short static strictfp super switch synchronized this throw throws transient try void volatile while
true false null
""".split())
_JAVA_CONTEXTUAL = set(b"var record sealed permits yield module open requires exports opens uses provides to with "
                       b"transitive when".split())
_CS_KEYWORDS = set(b"""
abstract as base bool break byte case catch char checked class const continue decimal default delegate do double
else enum event explicit extern false finally fixed float for foreach goto if implicit in int interface internal is
lock long namespace new null object operator out override params private protected public readonly ref return sbyte
sealed short sizeof stackalloc static string struct switch this throw true try typeof uint ulong unchecked unsafe
ushort using virtual void volatile while
""".split())
_CS_CONTEXTUAL = set(b"""
add and alias ascending async await by descending dynamic equals from get global group init into join let managed
nameof nint not notnull nuint on or orderby partial record remove required select set unmanaged value var when where
with yield file scoped
""".split())
_GO_KEYWORDS = set(b"""
break case chan const continue default defer else fallthrough for func go goto if import interface map package range
return select struct switch type var true false nil iota
""".split())

_C_TOKEN = re.compile(
    rb"\s*(?:(?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))"
    # An #include's or #import's file name, and any other directive's own name.
    rb"|(?P<include>#[ \t]*(?:include|import)[^\n]*)|(?P<directive>#[ \t]*[A-Za-z_]\w*)(?P<rest>[^\n]*)"
    rb"|(?P<raw>(?:u8|[uUL])?R\"(?P<delimiter>[^()\\\s\"]{0,16})\(.*?(?:\)(?P=delimiter)\"|\Z))"
    rb"|(?P<block>\"\"\".*?(?:\"\"\"|\Z))"
    rb"|(?P<verbatim>(?:\$@|@\$|@)\"[^\"]*(?:\"\"[^\"]*)*(?:\"|\Z))"
    rb"|(?P<quoted>(?:u8|[uUL$])?\"|(?:u8|[uUL])?')"
    rb"|(?P<backquoted>`[^`]*(?:`|\Z))"
    rb"|(?P<word>@?" + _WORD_START + _WORD_REST + rb")|(?P<number>\d[\w']*(?:\.\d\w*)?)"
    rb"|(?P<punct>->|::|[^\s\w]))", re.S | re.M)


def _c_family(text, reserved, contextual, directives, backquotes):
    """C, C++, Java, C# and Go: one lexer, each language choosing its keywords, what '#' starts (None: nothing;
    "name": a directive whose name is left out, as C's, whose macros are code; "line": a directive whose whole
    line is left out, as C#'s) and whether '`' quotes a string (Go)."""
    tokens = _Tokens()
    pos, end = 0, len(text)
    while pos < end:
        m = _C_TOKEN.match(text, pos)
        if not m:
            break
        kind, pos = m.lastgroup, m.end()
        if kind == "rest":
            kind = "directive"
            if directives == "name":
                pos = m.start("rest")
        if kind in ("include", "directive") and not directives or kind == "backquoted" and not backquotes:
            kind, pos = "punct", m.start(kind) + 1
        if kind == "word":
            value = m.group(kind)
            if value.startswith(b"@"):  # C#'s @name is a name, even a keyword's spelling
                tokens.add("name", value[1:])
                continue
            previous = tokens.last()[1]
            tokens.add("name" if previous in (b".", b"->") else "word", value)
        elif kind == "punct":
            tokens.add("punct", m.group(kind) if m.lastgroup == "punct" else text[pos - 1:pos])
        elif kind == "quoted":
            pos = _quoted_end(text, pos, text[pos - 1:pos], True)
            tokens.add("literal")
        elif kind not in ("comment", "include", "directive"):
            tokens.add("literal")
    return _names(tokens.items, reserved, contextual)


_RUBY_KEYWORDS = set(b"""
BEGIN END alias and begin break case class def defined? do else elsif end ensure false for if in module next nil not
or redo rescue retry return self super then true undef unless until when while yield __FILE__ __LINE__ __ENCODING__
__method__
""".split())
_RUBY_TOKEN = re.compile(
    rb"\s*(?:(?P<comment>#[^\n]*|^=begin\b.*?(?:^=end\b[^\n]*|\Z))"
    rb"|(?P<heredoc><<[~-]?(?P<quote>['\"`]?)(?P<tag>[A-Za-z_]\w*)(?P=quote))"
    rb"|(?P<single>')|(?P<double>\")"
    rb"|(?P<percent>%[wWiIqQrsx]?(?:\((?:[^)\\]|\\.)*\)?|\[(?:[^\]\\]|\\.)*\]?|\{(?:[^}\\]|\\.)*\}?"
    rb"|<(?:[^>\\]|\\.)*>?|\|[^|]*\|?|!(?:[^!\\]|\\.)*!?))"
    rb"|(?P<sigil>(?:@@?|\$)\w+)|(?P<symbol>:(?:" + _WORD_START + _WORD_REST + rb"[?!=]?|\"(?:[^\"\\]|\\.)*\"?))"
    rb"|(?P<label>" + _WORD_START + _WORD_REST + rb"[?!]?:(?!:))"
    rb"|(?P<word>" + _WORD_START + _WORD_REST + rb"(?:[?!](?!=))?)|(?P<number>" + _NUMBER + rb")"
    rb"|(?P<punct>&\.|::|[^\s\w]))", re.S | re.M)
_RUBY_STRING_TEXT = re.compile(rb"[^\"\\#]*(?:(?:\\.|#(?!\{))[^\"\\#]*)*", re.S)
_RUBY_REGEX = re.compile(rb"/(?:[^/\\\n]|\\.)*/[a-z]*")


def _ruby(text):
    tokens = _Tokens()
    braces = []  # for each open '{': True when it opened a string's '#{'
    heredocs = []  # tags whose bodies start at the next line
    pos, end = 0, len(text)
    while pos < end:
        if heredocs and text[pos:pos + 1] == b"\n":
            # The bodies follow one another, each ending at a line that holds its tag alone.
            for tag in heredocs:
                closing = re.compile(rb"^[ \t]*" + re.escape(tag) + rb"[ \t]*$", re.M).search(text, pos + 1)
                pos = closing.end() if closing else end
            heredocs = []
            continue
        m = _RUBY_TOKEN.match(text, pos)
        if not m:
            break
        kind = m.lastgroup
        if kind in ("quote", "tag"):
            kind = "heredoc"
        start = m.start(kind)
        if heredocs and b"\n" in text[pos:start]:
            pos = text.index(b"\n", pos)
            continue
        pos = m.end()
        before, previous = tokens.last()
        value_before = before in ("word", "name", "literal") or previous in (b")", b"]", b"}")
        if kind == "heredoc" and value_before and text[start + 2:start + 3] in (b" ", b"\t"):
            kind, pos = "punct", start + 2  # a shift: `a << b`
        if kind == "percent" and value_before and text[start + 1:start + 2] in (b" ", b"=", b"("):
            kind, pos = "punct", start + 1  # a modulo
        if kind == "word":
            tokens.add("name" if previous in (b".", b"&.") else "word", m.group(kind))
        elif kind == "heredoc":
            heredocs.append(m.group("tag"))
            tokens.add("literal")
        elif kind == "single":
            pos = _quoted_end(text, pos, b"'", False)
            tokens.add("literal")
        elif kind == "double" or kind == "punct" and m.group(kind) == b"}" and braces and braces[-1]:
            if kind == "punct":
                braces.pop()
            pos = _RUBY_STRING_TEXT.match(text, pos).end()
            if text.startswith(b"#{", pos):
                braces.append(True)
                pos += 2
                tokens.add("punct", b"(")
            else:
                pos += 1
                tokens.add("literal")
        elif kind == "punct":
            value = text[start:pos]
            if value == b"/" and not value_before:
                regex = _RUBY_REGEX.match(text, start)
                if regex:
                    pos = regex.end()
                    tokens.add("literal")
                    continue
            if value == b"{":
                braces.append(False)
            elif value == b"}" and braces:
                braces.pop()
            tokens.add("punct", value)
        elif kind != "comment":
            tokens.add("literal")
    return _names(tokens.items, _RUBY_KEYWORDS, set())


_PHP_KEYWORDS = set(b"""
abstract and array as break callable case catch class clone const continue declare default do echo else elseif empty
enddeclare endfor endforeach endif endswitch endwhile enum eval exit die extends final finally fn for foreach function
global goto if implements include include_once instanceof insteadof interface isset list match namespace new or print
private protected public readonly require require_once return static switch throw trait try unset use var while xor
yield true false null self parent int float bool string void mixed never iterable object
""".split())
_PHP_TOKEN = re.compile(
    rb"\s*(?:(?P<close>\?>)|(?P<comment>(?://|#(?!\[))[^\n]*?(?=\?>|\n|\Z)|/\*.*?(?:\*/|\Z))"
    rb"|(?P<heredoc><<<[ \t]*(?P<quote>['\"]?)(?P<tag>[A-Za-z_]\w*)(?P=quote))"
    rb"|(?P<quoted>['\"])|(?P<backquoted>`[^`]*`?)"
    rb"|(?P<variable>\$+\w+)|(?P<word>" + _WORD_START + _WORD_REST + rb")|(?P<number>" + _NUMBER + rb")"
    rb"|(?P<punct>\?->|->|::|[^\s\w]))", re.S)
_PHP_OPEN = re.compile(rb"<\?(?:php\b|=)?", re.I)


def _php(text):
    tokens = _Tokens()
    pos, end = 0, len(text)
    while pos < end:
        opening = _PHP_OPEN.search(text, pos)  # the text before `<?php` is the page's, not code
        if not opening:
            break
        pos = opening.end()
        while pos < end:
            m = _PHP_TOKEN.match(text, pos)
            if not m:
                pos = end
                break
            kind = m.lastgroup
            if kind in ("quote", "tag"):
                kind = "heredoc"
            pos = m.end()
            if kind == "close":
                break
            if kind == "word":
                previous = tokens.last()[1]
                tokens.add("name" if previous in (b"->", b"?->", b"::") else "word", m.group(kind))
            elif kind == "heredoc":
                closing = re.compile(rb"^[ \t]*" + re.escape(m.group("tag")) + rb"\b", re.M).search(text, pos)
                pos = closing.end() if closing else end
                tokens.add("literal")
            elif kind == "punct":
                tokens.add("punct", m.group(kind))
            elif kind == "quoted":
                pos = _quoted_end(text, pos, m.group(kind), False)
                tokens.add("literal")
            elif kind not in ("comment", "variable"):
                tokens.add("literal")
    # PHP's keywords are the same in any case.
    return {value for kind, value in tokens.items
            if kind == "name" or kind == "word" and value.lower() not in _PHP_KEYWORDS}


LANGUAGES = {"ts": _javascript, "js": _javascript, "tsx": _javascript, "jsx": _javascript, "mjs": _javascript,
             "cjs": _javascript, "py": _python, "rs": _rust, "rb": _ruby, "php": _php}
for _extensions, _reserved, _contextual, _directives, _backquotes in [
        ("c", _C_KEYWORDS, set(), "name", False),
        # Headers of C and C++ share `.h`; C++'s keywords are a superset of C's.
        ("h cc cpp cxx c++ hh hpp hxx h++ ipp", _CPP_KEYWORDS, _CPP_CONTEXTUAL, "name", False),
        ("java", _JAVA_KEYWORDS, _JAVA_CONTEXTUAL, None, False),
        ("cs", _CS_KEYWORDS, _CS_CONTEXTUAL, "line", False),
        ("go", _GO_KEYWORDS, set(), None, True)]:
    for _extension in _extensions.split():
        LANGUAGES[_extension] = (lambda r, c, d, b: lambda text: _c_family(text, r, c, d, b))(
            _reserved, _contextual, _directives, _backquotes)


def code_names(text, extension):
    """The identifier tokens used in the code of a file's bytes, for a file with this extension."""
    if text.startswith(b"\xef\xbb\xbf"):  # a byte order mark is not part of the first name
        text = text[3:]
    return LANGUAGES[extension](text)
