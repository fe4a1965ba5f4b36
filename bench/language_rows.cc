// Prints, a line each, every language name a selection may be made of and
// the extensions it reads ("typescript ts tsx"), from the languages' own
// rows: the one list of extensions the benchmark scripts read
// (bench/brevlo_bench.py).
#include <iostream>
#include <optional>
#include <string>

#include "languages/language.h"

int main() {
  for (std::string_view name : brevlo::language_selection_names()) {
    const std::optional<brevlo::LanguageSelection> selection = brevlo::LanguageSelection::named(name);
    std::cout << name;
    for (const brevlo::LanguageRow& row : brevlo::language_rows()) {
      for (std::string_view extension : row.extensions) {
        if (selection && selection->language_for_path("file." + std::string(extension))) std::cout << ' ' << extension;
      }
    }
    std::cout << '\n';
  }
  return 0;
}
