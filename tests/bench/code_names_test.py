"""The yardstick's lexer: which names a file uses in its code."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "bench"))
from code_names import code_names  # noqa: E402

# (case, extension, source, names used, names that must not be counted)
CASES = [
    ("js comments", "ts", "// helper(a)\n/* render\n more */ call()", {"call"}, {"helper", "render", "more"}),
    ("js strings", "js", "log('quoted name', \"other word\")", {"log"}, {"quoted", "name", "other", "word"}),
    ("js escaped quote", "js", "f('it\\'s here'); after()", {"f", "after"}, {"it", "s", "here"}),
    ("template text and fields", "ts", "`text ${value + `inner ${deep}`} more ${other}` ; next()",
     {"value", "deep", "other", "next"}, {"text", "inner", "more"}),
    ("object in a template field", "ts", "`a ${ {k: v}.k } b`; tail()", {"v", "k", "tail"}, {"a", "b"}),
    ("regex literal", "js", "const r = /word|other/g; x = a / b / c;", {"r", "x", "a", "b", "c"},
     {"word", "other", "g"}),
    ("regex after return", "ts", "function f() { return /abc[/]d/.test(s) }", {"f", "test", "s"}, {"abc", "d"}),
    ("reserved words", "ts", "for (const x of xs) { if (x instanceof Y) return null; }", {"x", "xs", "Y"},
     {"for", "const", "of", "if", "instanceof", "return", "null"}),
    ("of as a function", "ts", "import { of, map } from 'rxjs'; of(1).pipe(map(f));", {"of", "map", "pipe", "f"},
     {"import", "from", "rxjs"}),
    ("contextual words as keywords", "ts", "import type { A } from './a'; type B = A; x as C; async function g() {}",
     {"A", "B", "x", "C", "g"}, {"type", "from", "as", "async", "function"}),
    ("property after a dot", "ts", "promise.catch(e).finally(done); obj?.delete(k); y.string",
     {"promise", "catch", "e", "finally", "done", "obj", "delete", "k", "y", "string"}, set()),
    ("type names", "ts", "let n: number = 1; function s(x: string): boolean {}", {"n", "s", "x"},
     {"number", "string", "boolean", "let"}),
    ("getter and setter", "ts", "class K { get size() {} set size(v) {} }", {"K", "size", "v"}, {"get", "set"}),
    ("numbers", "ts", "a = 0x1F + 1e10 + 1.5 + .5", {"a"}, {"x1F", "e10", "F"}),
    ("dollar names", "js", "$scope.apply(_$x)", {"$scope", "apply", "_$x"}, set()),
    ("unterminated string", "js", "a('open\nb()", {"a", "b"}, {"open"}),

    ("py comments and docstrings", "py", "# helper()\ndef f():\n    '''render the\n    thing'''\n    call()\n",
     {"f", "call"}, {"helper", "render", "the", "thing", "def"}),
    ("py prefixes", "py", "a = rb'raw word' + b\"bytes\" + R'x' + u'uni'\nnext_one()", {"a", "next_one"},
     {"raw", "word", "bytes", "x", "uni", "rb", "R", "u"}),
    ("py future import", "py", "from __future__ import annotations, division\nx = division\n",
     {"x", "division"}, {"__future__", "annotations"}),
    ("py f-string fields", "py", "f'text {value!r:>{width}} more {obj.attr} {{braced}}'\n",
     {"value", "width", "obj", "attr"}, {"text", "more", "braced", "r"}),
    ("py f-string format spec", "py", "f'{when:%Y-%m-%d}' + F\"{n=}\"\n", {"when", "n"}, {"Y", "m", "d"}),
    ("py nested f-string", "py", "f\"{', '.join(f'{k}={v}' for k, v in items)}\"\n",
     {"join", "k", "v", "items"}, {"for", "in"}),
    ("py keywords", "py", "if x is not None and y in z: pass\nlambda q: q\n", {"x", "y", "z", "q"},
     {"if", "is", "not", "None", "and", "in", "pass", "lambda"}),
    ("py soft keywords", "py", "match command:\n    case Point(x=0):\n        type Alias = int\n",
     {"command", "Point", "x", "Alias", "int"}, {"match", "case", "type"}),
    ("py soft keywords as names", "py", "match = pattern.match(s)\ntype(obj)\ncase = 1\n",
     {"match", "pattern", "s", "type", "obj", "case"}, set()),
    ("py escaped newline in a string", "py", "s = 'one \\\n two'\nafter()\n", {"s", "after"}, {"one", "two"}),

    ("rs comments", "rs", "/// doc word\n/* outer /* inner */ still */ fn f() {}", {"f"},
     {"doc", "word", "outer", "inner", "still", "fn"}),
    ("rs strings", "rs", "let s = \"text\"; let r = r#\"raw \" quote\"#; let b = b\"bytes\"; go(s);",
     {"s", "r", "b", "go"}, {"text", "raw", "quote", "bytes", "let"}),
    ("rs chars and lifetimes", "rs", "fn f<'a>(x: &'a str) -> char { let q = '\\''; 'z' } g::<'static>()",
     {"f", "x", "str", "char", "q", "g"}, {"a", "z", "static"}),
    ("rs keywords", "rs", "impl Trait for S where Self: Sized { pub fn new() -> Self { Self } }",
     {"Trait", "S", "Sized", "new"}, {"impl", "for", "where", "Self", "pub", "fn"}),
    ("rs raw names", "rs", "let r#type = r#match(1);", {"type", "match"}, {"let"}),
    ("rs weak keywords", "rs", "macro_rules! m { () => {} } union U { a: u8 } let union = 1; union.x",
     {"m", "U", "a", "u8", "union", "x"}, {"macro_rules"}),
    ("rs tuple fields", "rs", "p.0.name + 1.5", {"p", "name"}, set()),
    ("rs attribute arguments", "rs",
     "#[allow(clippy::x)]\n#![cfg_attr(docsrs, feature(doc_cfg))]\n#[doc(hidden)] fn f() { v[i]; }",
     {"allow", "cfg_attr", "doc", "f", "v", "i"}, {"clippy", "x", "docsrs", "feature", "doc_cfg", "hidden"}),
    ("rs derive arguments", "rs", "#[derive(Debug, Parser)]\n#[tokio::main(flavor = \"x\")] struct S;",
     {"derive", "Debug", "Parser", "tokio", "main", "S"}, {"flavor"}),

    ("c directives", "c", "#include <stdio.h>\n#include \"local.h\"\n#define MAX(a, b) pick(a, b)\n#ifdef FEATURE\n",
     {"MAX", "a", "b", "pick", "FEATURE"}, {"include", "stdio", "h", "local", "define", "ifdef"}),
    ("c strings, chars and keywords", "c", "static int f(void) { char c = '\\''; puts(\"text\"); return g->x; }",
     {"f", "c", "puts", "g", "x"}, {"static", "int", "void", "char", "text", "return"}),
    ("cpp raw strings and separators", "cpp", "auto s = R\"d(raw \" text)d\"; n = 1'000'000; v.push_back(k);",
     {"s", "n", "v", "push_back", "k"}, {"auto", "raw", "text", "d", "000"}),
    ("cpp keywords", "hpp", "template <typename T> class Box final : public Base { T get() override; };",
     {"T", "Box", "Base", "get"}, {"template", "typename", "class", "public", "final", "override"}),
    ("java text blocks", "java", "String s = \"\"\"\n  block words\n\"\"\"; @Override void run() { this.go(); }",
     {"String", "s", "Override", "run", "go"}, {"block", "words", "void", "this"}),
    ("java contextual words", "java", "var list = of(); record Point(int x) {} String var2 = yield;",
     {"list", "of", "Point", "x", "var2", "yield"}, {"var", "record", "int"}),
    ("cs directives and verbatim strings", "cs", "#region Loading things\nvar s = @\"a \"\"quoted\"\" b\"; s.Trim();",
     {"s", "Trim"}, {"region", "Loading", "things", "var", "quoted", "a", "b"}),
    ("cs escaped names", "cs", "var @class = new Widget(); @class.Show();", {"class", "Widget", "Show"},
     {"var", "new"}),
    ("h with C++'s keywords", "h", "namespace db { class Slice { public: int size() const; }; }",
     {"db", "Slice", "size"}, {"namespace", "class", "public", "int", "const"}),
    ("byte order mark", "cs", "\ufeffusing System; Run();", {"System", "Run"}, {"using", "\ufeffusing"}),
    ("long escaped strings", "go", "b := []byte(\"" + "\\x1f\\\"" * 20000 + "\"); tail(b)", {"b", "byte", "tail"},
     {"x1f"}),
    ("go raw strings", "go", "import \"fmt\"\nfunc Run() error { s := `raw\ntext`; fmt.Println(s); return nil }",
     {"Run", "error", "s", "fmt", "Println"}, {"import", "func", "raw", "text", "return", "nil"}),

    ("rb comments", "rb", "# note words\n=begin\nblock words\n=end\nrun_it\n", {"run_it"},
     {"note", "words", "block", "begin"}),
    ("rb strings and interpolation", "rb", "puts \"hi #{user.name} and #{\"inner #{deep}\"} bye\"; q = 'x y'",
     {"puts", "user", "name", "deep", "q"}, {"hi", "and", "inner", "bye", "x", "y"}),
    ("rb heredocs and percent literals", "rb", "t = <<~EOS\n  body words\nEOS\nl = %w[one two]; n = a % b\n",
     {"t", "l", "n", "a", "b"}, {"body", "words", "EOS", "one", "two"}),
    ("rb symbols, variables and labels", "rb", "attr_reader :size; @count = $total; call(key: v)",
     {"attr_reader", "call", "v"}, {"size", "count", "total", "key"}),
    ("rb predicates and keywords", "rb", "def valid?; end; x.empty? && y.save!; a << b; x =~ /pat word/",
     {"valid?", "x", "empty?", "y", "save!", "a", "b"}, {"def", "end", "pat", "word"}),
    ("php page text and tags", "php", "<p>page words</p><?php helper(); ?> more words <?= render() ?>",
     {"helper", "render"}, {"page", "words", "more", "p", "php"}),
    ("php variables and members", "php", "<?php $user->save(); Model::find($id); $this?->name;",
     {"save", "Model", "find", "name"}, {"user", "id", "this"}),
    ("php comments, strings and keywords", "php",
     "<?php\n# hash note\n// line note\n#[Route]\nFUNCTION f() { return 'q' . \"x $y\" . NEW Thing; }",
     {"Route", "f", "Thing"}, {"hash", "line", "note", "FUNCTION", "return", "NEW", "q", "x", "y"}),
    ("php heredoc", "php", "<?php $a = <<<EOT\nheredoc words\nEOT;\nafter();", {"after"}, {"heredoc", "words", "EOT"}),
]


class CodeNamesTest(unittest.TestCase):
    def test_cases(self):
        for case, extension, source, used, left_out in CASES:
            with self.subTest(case):
                names = code_names(source.encode(), extension)
                self.assertLessEqual({n.encode() for n in used}, names)
                self.assertFalse({n.encode() for n in left_out} & names)

    def test_whole_sets(self):
        # The exact set for one file of each language, so nothing stray is counted.
        self.assertEqual(code_names(b"export const total = (xs: Item[]) => sum(xs); // all", "ts"),
                         {b"total", b"xs", b"Item", b"sum"})
        self.assertEqual(code_names(b"def area(shape):\n    return shape.width * 2  # doubled\n", "py"),
                         {b"area", b"shape", b"width"})
        self.assertEqual(code_names(b"pub fn run(cfg: &Config) -> Result<(), Error> { cfg.go()? }", "rs"),
                         {b"run", b"cfg", b"Config", b"Result", b"Error", b"go"})

    def test_bytes_that_are_not_code(self):
        # Unterminated comments, strings and templates and stray bytes end the file quietly.
        for extension, source in [("ts", b"a /* open"), ("ts", b"`open ${x"), ("py", b"'''open"),
                                  ("py", b"f'{x"), ("rs", b"/* /* */"), ("rs", b"r##\"open"),
                                  ("ts", b"\xff\xfe\x00\x01"), ("py", b"\\"), ("rs", b"'"),
                                  ("cpp", b"R\"x(open"), ("cs", b"@\"open"), ("go", b"`open"), ("c", b"#"),
                                  ("rb", b"x = <<~EOS\nopen"), ("rb", b"\"#{open"), ("rb", b"%w[open"),
                                  ("php", b"<?php /* open"), ("php", b"<?php <<<EOT\nopen"), ("php", b"text only")]:
            with self.subTest(source=source):
                code_names(source, extension)


if __name__ == "__main__":
    unittest.main()
