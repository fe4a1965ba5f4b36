// Says, for each "PATH<TAB>NAME" line of standard input, whether the
// language of PATH provides NAME ("1") or not ("0"; also for a path of no
// language), a line each: what bench/map-quality counts as the language's
// names rather than the project's.
#include <iostream>
#include <string>

#include "languages/language.h"
#include "languages/provided_names.h"

int main() {
  const brevlo::LanguageSelection every_language = brevlo::LanguageSelection::all();
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t tab = line.find('\t');
    bool provided = false;
    if (tab != std::string::npos) {
      const std::optional<brevlo::Language> language = every_language.language_for_path(line.substr(0, tab));
      provided = language && brevlo::language_provides(*language, std::string_view(line).substr(tab + 1));
    }
    std::cout << (provided ? '1' : '0') << '\n';
  }
  return 0;
}
