#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/focus.h"
#include "ranking/name_graph.h"
#include "ranking/ranking_input.h"

namespace brevlo {

// The focus as nodes of the graph.
struct FocusNodes {
  std::vector<std::uint8_t> focus;           // per node: a file worked on
  std::vector<std::uint8_t> mentioned;       // per node: its file's name is mentioned
  std::vector<std::uint8_t> mentioned_name;  // per name of the graph: mentioned
  bool any = false;                          // a focus or a mention found anything
};

// The nodes `focus` names. A path that holds no file of `records` (one the
// walk leaves out, or a directory of those) stands for the nearest directory
// above it that holds some. A file is mentioned by its name without case,
// '_' or '-' ("ReferenceRanking" names reference_ranking.cc).
FocusNodes find_focus(const std::vector<FileRecord>& records, const NameGraph& graph, const Focus& focus);

// What a file is about, with the marks of a test file taken off, and
// whether it had one: "element-at.spec.ts", "test_models.py" and
// "parser_test.go" are tests of "elementat", "models" and "parser".
struct FileSubject {
  std::string key;
  bool test = false;
};
FileSubject file_subject(std::string_view path);

// The first word of a file's name, '_' in front left out: "iterate" of
// "iterate-each-value.ts", "model" of "_model_construction.py" and of
// "modelFields.ts"; words end at '-', '_', '.' and where a capital follows a
// small letter.
std::string_view first_word(std::string_view path);

// The files around a focus, and where its PageRank restarts.
struct FocusNeighbourhood {
  // Per node: it uses a name that a focus file declares, declares a name
  // that one uses, is mentioned or declares a mentioned name, is a focus
  // file's test, subject, namesake or variant, is made by a program beside
  // it, or a NearFocus prior holds it.
  std::vector<std::uint8_t> near;
  // Per name: a focus file uses it.
  std::vector<std::uint8_t> used_by_focus;
  // Per node: it uses a name that a focus file declares.
  std::vector<std::uint8_t> uses_focus;
  // Per entry: the test of a focus file, or the file a focus test is about.
  std::vector<std::uint8_t> counterpart;
  // Per entry: made by a program (see hand_written), in a focus file's
  // directory, among at most kCommonDeclarers such files there.
  std::vector<std::uint8_t> made_beside;
  // Per entry: a variant of a focus file beside it (it declares mostly the
  // same names: another locale, another backend).
  std::vector<std::uint8_t> variant;
  // Per node: the focused PageRank's restart, summing to 1.
  std::vector<double> restart;
};

// The neighbourhood of a focus that found something. `weights` are the
// files' weights (see file_weights), `entries` the number of records that
// declared something.
FocusNeighbourhood focus_neighbourhood(const std::vector<FileRecord>& records, std::size_t entries,
                                       const NameGraph& graph, const FocusNodes& focus,
                                       const std::vector<double>& weights, const std::vector<FilePrior>& priors);

}  // namespace brevlo
