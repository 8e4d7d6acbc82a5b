#include "support/well_formed_xml.h"

#include <unistd.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace nopeustesti::testing {

std::optional<std::string> xmlFaultsIn(const std::string& document) {
  constexpr const char* kXmllint = "/usr/bin/xmllint";
  if (::access(kXmllint, X_OK) != 0)
    return std::string(kXmllint) + " is missing: run scripts/setup.sh";
  const TempDir dir;
  dir.write("document.xml", document);
  // The folder is the tests' own, made by mkdtemp: its name holds nothing for the shell.
  const std::string command = std::string(kXmllint) + " --noout --nonet '" +
                              dir.file("document.xml") + "' 2>'" + dir.file("faults") + "'";
  if (std::system(command.c_str()) == 0) return std::nullopt;
  const std::string faults = dir.read("faults");
  return faults.empty() ? "xmllint failed without a word" : faults;
}

}  // namespace nopeustesti::testing
