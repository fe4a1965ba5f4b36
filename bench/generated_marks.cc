// Says, for each path on standard input, whether brevlo takes the file's text
// for machine-made: "1" when it says it was generated near its top, "0"
// otherwise (also for a file that cannot be read), a line each. What
// bench/map-quality leaves out of a corpus's most-used names, and how a
// change of the markers is checked against a tree: run it before and after
// over the same list and compare.
//
//   rg --files DIR | generated_marks
#include <iostream>
#include <optional>
#include <string>

#include "common/file_reading.h"
#include "languages/name_uses.h"

int main() {
  std::string path;
  while (std::getline(std::cin, path)) {
    const std::optional<std::string> text = brevlo::read_text_file(path);
    brevlo::FileUses uses;
    if (text) brevlo::note_machine_made(*text, uses);
    std::cout << (uses.generated ? '1' : '0') << '\n';
  }
  return 0;
}
