// The completions of the three shells and the manual page against the option table: each names
// every option of the table and no other, and the completions offer each only in its modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launch/option_table.h"

#ifndef NOPEUSTESTI_LINGUAS
#error "NOPEUSTESTI_LINGUAS names po/LINGUAS, which stands in the source tree"
#endif

namespace nopeustesti {
namespace {

std::string sourceFile(const std::string& path) {
  const std::filesystem::path root =
      std::filesystem::path(NOPEUSTESTI_LINGUAS).parent_path().parent_path();
  std::ifstream file(root / path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

const std::map<std::string, Modes> kModeNames = {{"window", kWindowMode},
                                                 {"measure", kMeasureMode},
                                                 {"table", kTableMode},
                                                 {"compare", kCompareMode}};

// "window,measure" or "window measure" as a set of modes; 0 for a word of no mode.
Modes modesNamed(const std::string& names) {
  Modes modes = 0;
  std::istringstream words(std::regex_replace(names, std::regex(","), " "));
  std::string word;
  while (words >> word) {
    const auto mode = kModeNames.find(word);
    if (mode == kModeNames.end()) return 0;
    modes |= mode->second;
  }
  return modes;
}

// The names a row goes by: "--directory" and "-C".
std::vector<std::string> namesOf(const OptionRow& row) {
  std::vector<std::string> names = {row.name};
  if (row.short_name != '\0') names.push_back(std::string("-") + row.short_name);
  return names;
}

// The bash completion's table: each option (without "=") with whether "=" follows it and its
// modes.
struct BashLine {
  bool takes_value;
  Modes modes;
};

std::map<std::string, BashLine> bashLines() {
  const std::string text = sourceFile("data/completion/nopeustesti");
  const std::size_t start = text.find("_nopeustesti_options=(\n");
  const std::size_t end = text.find("\n)\n", start);
  std::map<std::string, BashLine> lines;
  if (start == std::string::npos || end == std::string::npos) return lines;
  std::istringstream table(text.substr(start, end - start));
  std::string line;
  std::getline(table, line);
  const std::regex row(R"(^\s*'(\S+)\s+\S+\s+\S+\s+(\S+)'$)");
  while (std::getline(table, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) {
      ADD_FAILURE() << "a line of no option in the bash table: " << line;
      continue;
    }
    std::string name = match[1];
    const bool takes_value = name.back() == '=';
    if (takes_value) name.pop_back();
    lines[name] = {takes_value, modesNamed(match[2])};
  }
  return lines;
}

TEST(OptionDocuments, TheBashCompletionHasEveryOptionInItsModes) {
  std::map<std::string, BashLine> lines = bashLines();
  ASSERT_FALSE(lines.empty());
  for (const OptionRow& row : optionTable()) {
    for (const std::string& name : namesOf(row)) {
      const auto line = lines.find(name);
      if (line == lines.end()) {
        ADD_FAILURE() << name << " is not in the bash completion";
        continue;
      }
      EXPECT_EQ(line->second.modes, row.modes) << name;
      // A short option takes its value as the next word.
      if (name.size() > 2) {
        EXPECT_EQ(line->second.takes_value, row.argument != nullptr) << name;
      }
      lines.erase(line);
    }
  }
  for (const auto& [name, line] : lines) ADD_FAILURE() << name << " is not an option";
}

TEST(OptionDocuments, TheFishCompletionHasEveryOptionInItsModes) {
  const std::string text = sourceFile("data/completion/nopeustesti.fish");
  const std::regex line(R"(complete -c nopeustesti -n '__nopeustesti_in_mode ([a-z ]+)' )"
                        R"((?:-s ([A-Za-z]) )?-l ([a-z-]+))");
  std::map<std::string, std::pair<Modes, char>> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator();
       ++it) {
    const std::smatch& match = *it;
    const std::string short_name = match[2];
    found["--" + match[3].str()] = {modesNamed(match[1]),
                                    short_name.empty() ? '\0' : short_name[0]};
  }
  for (const OptionRow& row : optionTable()) {
    const auto option = found.find(row.name);
    if (option == found.end()) {
      ADD_FAILURE() << row.name << " is not in the fish completion with its modes";
      continue;
    }
    EXPECT_EQ(option->second.first, row.modes) << row.name;
    EXPECT_EQ(option->second.second, row.short_name) << row.name;
    found.erase(option);
  }
  for (const auto& [name, option] : found) ADD_FAILURE() << name << " is not an option";
}

// zsh's arrays (local -a NAME=(...)), each expanded where "$NAME" stands in an exclusion list.
std::map<std::string, std::vector<std::string>> zshArrays(const std::string& text) {
  std::map<std::string, std::vector<std::string>> arrays;
  const std::regex array(R"(local -a ([a-z_]+)=\(([^)]*)\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), array);
       it != std::sregex_iterator(); ++it) {
    std::istringstream words((*it)[2].str());
    std::string word;
    while (words >> word) arrays[(*it)[1]].push_back(word);
  }
  return arrays;
}

// The options a zsh option description's exclusion list names, with the arrays expanded.
std::set<std::string> excluded(const std::string& list,
                               const std::map<std::string, std::vector<std::string>>& arrays) {
  std::set<std::string> names;
  std::istringstream words(list);
  std::string word;
  while (words >> word) {
    if (word[0] != '$') {
      names.insert(word);
      continue;
    }
    const auto array = arrays.find(word.substr(1));
    if (array == arrays.end()) {
      ADD_FAILURE() << "no array " << word << " in the zsh completion";
      continue;
    }
    names.insert(array->second.begin(), array->second.end());
  }
  return names;
}

// The mode options of the modes outside modes.
std::set<std::string> otherModeOptions(Modes modes) {
  std::set<std::string> names;
  for (const auto& [name, mode] : kModeNames) {
    if (mode != kWindowMode && (modes & mode) == 0) names.insert("--" + name);
  }
  return names;
}

// Each option of some modes only keeps out the other modes' options, and each mode option
// keeps out every option that does not belong to its mode, so that zsh offers in a mode only
// its options.
TEST(OptionDocuments, TheZshCompletionHasEveryOptionInItsModes) {
  const std::string text = sourceFile("data/completion/_nopeustesti");
  const auto arrays = zshArrays(text);
  const std::regex described(R"(['"]\(([^)]*)\)['"]?(-[A-Za-z]|--[a-z-]+)[=+]?\[)");
  std::map<std::string, std::set<std::string>> exclusions;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), described);
       it != std::sregex_iterator(); ++it) {
    exclusions[(*it)[2]] = excluded((*it)[1], arrays);
  }
  const std::regex plain(R"(\n  '(--[a-z-]+)=?\[)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), plain);
       it != std::sregex_iterator(); ++it) {
    exclusions[(*it)[1]];
  }
  for (const OptionRow& row : optionTable()) {
    if (row.modes == kAllModes) continue;  // --help and --version, which end the line
    for (const std::string& name : namesOf(row)) {
      const auto spec_of = exclusions.find(name);
      if (spec_of == exclusions.end()) {
        ADD_FAILURE() << name << " is not in the zsh completion";
        continue;
      }
      const std::set<std::string>& kept_out = spec_of->second;
      const std::string own = row.name;
      if (own == "--measure" || own == "--table" || own == "--compare") {
        const Modes mode = modesNamed(own.substr(2));
        for (const OptionRow& other : optionTable()) {
          if (other.modes == kAllModes || (other.modes & mode) != 0) continue;
          EXPECT_TRUE(kept_out.contains(other.name)) << name << " does not keep out " << other.name;
        }
        continue;
      }
      for (const std::string& mode_option : otherModeOptions(row.modes)) {
        EXPECT_TRUE(kept_out.contains(mode_option)) << name << " does not keep out " << mode_option;
      }
    }
  }
}

// The OPTIONS of the manual page have an entry (a .TP paragraph's tag) for each option.
TEST(OptionDocuments, TheManualPageDescribesEveryOption) {
  const std::string page = sourceFile("data/nopeustesti.1");
  const std::size_t options = page.find("\n.SH OPTIONS\n");
  ASSERT_NE(options, std::string::npos);
  const std::size_t end = page.find("\n.SH ", options + 1);
  std::istringstream section(page.substr(options, end - options));
  std::string tags;
  std::string line;
  bool tag_follows = false;
  while (std::getline(section, line)) {
    if (tag_follows) tags += std::regex_replace(line, std::regex(R"(\\-)"), "-") + "\n";
    tag_follows = line == ".TP";
  }
  for (const OptionRow& row : optionTable()) {
    for (const std::string& name : namesOf(row)) {
      const std::regex named("(^|[^a-z-])" + name + "([^a-z-]|$)",
                             std::regex::multiline | std::regex::ECMAScript);
      EXPECT_TRUE(std::regex_search(tags, named))
          << name << " has no entry in the manual's OPTIONS";
    }
  }
}

}  // namespace
}  // namespace nopeustesti
