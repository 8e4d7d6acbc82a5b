#pragma once

#include <optional>
#include <string>

namespace nopeustesti::testing {

// What libxml2's reader (xmllint, of Debian's libxml2-utils) finds wrong in a document, or
// nothing when it is well-formed XML.
std::optional<std::string> xmlFaultsIn(const std::string& document);

}  // namespace nopeustesti::testing
