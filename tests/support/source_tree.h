#pragma once

#include <string>

#include "support/temp_tree.h"

namespace brevlo::testing {

// A tree of sources under `dir` for comparing indexing runs: every language,
// nested folders, sizes from a few bytes to a few hundred kilobytes (so an
// order by size differs from the walk's), files without symbols, a file that
// is not UTF-8 and one in an ignored folder.
inline void write_mixed_sources(const TempTree& tree, const std::string& dir) {
  auto repeated = [](int count, auto line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line(i);
    return text;
  };
  tree.write(dir + "/.gitignore", "build/\n");
  tree.write(dir + "/build/out.js", "function ignored() {}\n");
  for (int n = 0; n < 12; ++n) {
    const std::string id = std::to_string(n);
    // Sizes grow and shrink along the walk so that no order by size matches it.
    const int lines = (n * 7919) % 13 * 25 + 1;
    tree.write(dir + "/src/module" + id + ".ts", repeated(lines, [&](int i) {
                 return "export function f" + id + "_" + std::to_string(i) + "(a: number): number { return a; }\n";
               }));
    tree.write(dir + "/py/pkg" + id + "/mod.py", repeated(lines / 3 + 1, [&](int i) {
                 return "class C" + std::to_string(i) + ":\n    def m(self):\n        pass\n";
               }));
    tree.write(dir + "/rs/crate" + id + ".rs", repeated(lines / 5 + 1, [&](int i) {
                 return "pub struct S" + std::to_string(i) + ";\nimpl S" + std::to_string(i) + " { fn go(&self) {} }\n";
               }));
  }
  tree.write(dir + "/app/view.tsx", "export const View = () => <div/>;\ninterface Props { a: string }\n");
  tree.write(dir + "/app/old.jsx", "class Old extends Component { render() { return <p/>; } }\n");
  tree.write(dir + "/app/main.js", "const main = () => 1;\nfunction run() {}\n");
  tree.write(dir + "/big.d.ts", repeated(2000, [](int i) {
               return "export interface Decl" + std::to_string(i) + " { x: string }\n";
             }));
  tree.write(dir + "/empty.ts", "");
  tree.write(dir + "/plain.py", "x = 1\n");
  tree.write(dir + "/latin1.py", "def f():\n    return '\xE9'\n");
  tree.write(dir + "/broken.rs", "fn ok() {}\nfn broken( {\n");
  tree.write(dir + "/notes.md", "# not a source\n");
}

// A generated file of twenty functions beside a one-function module that
// `users` other files call: at small budgets the two rankings disagree on it.
inline void write_generated_beside_used_module(const TempTree& tree, int users) {
  std::string generated = "// @generated\n";
  for (int i = 0; i < 20; ++i) generated += "export function generated_" + std::to_string(i) + "() {}\n";
  tree.write("gen.ts", generated);
  tree.write("core.ts", "export function helper() {}\n");
  for (int i = 0; i < users; ++i) tree.write(std::string(1, static_cast<char>('a' + i)) + ".ts", "helper();\n");
}

}  // namespace brevlo::testing
