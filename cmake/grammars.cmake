# The tree-sitter grammars, compiled from the sources that the pinned npm
# packages ship (see package.json / package-lock.json). The generated parsers are
# several megabytes of C each, so they are always optimised, whatever the build
# type, and compiled once into a single static library per build directory.
set(BREVLO_GRAMMAR_SOURCES
  tree-sitter-typescript/typescript/src
  tree-sitter-typescript/tsx/src
  tree-sitter-python/src
  tree-sitter-rust/src
  tree-sitter-go/src
  tree-sitter-java/src
  tree-sitter-c/src
  tree-sitter-cpp/src
  tree-sitter-c-sharp/src
  tree-sitter-ruby/src
  # PHP's package holds two grammars: `php` reads the HTML around the code,
  # as .php files have it; `php_only` would take the HTML for code.
  tree-sitter-php/php/src)

set(brevlo_grammar_files)
foreach(dir IN LISTS BREVLO_GRAMMAR_SOURCES)
  set(full "${BREVLO_GRAMMAR_DIR}/${dir}")
  if(NOT EXISTS "${full}/parser.c")
    message(FATAL_ERROR "grammar sources missing in ${full}: run 'npm ci --ignore-scripts' first")
  endif()
  foreach(file parser.c scanner.c)
    if(EXISTS "${full}/${file}")
      list(APPEND brevlo_grammar_files "${full}/${file}")
      # Each grammar includes its own tree_sitter/parser.h and, for TypeScript and
      # TSX, a shared scanner header one level up.
      set_source_files_properties("${full}/${file}" PROPERTIES
        INCLUDE_DIRECTORIES "${full}"
        COMPILE_OPTIONS "-O2;-w;-fno-sanitize=all")
    endif()
  endforeach()
endforeach()

add_library(brevlo_grammars STATIC ${brevlo_grammar_files})
set_target_properties(brevlo_grammars PROPERTIES C_STANDARD 11 POSITION_INDEPENDENT_CODE ON)
