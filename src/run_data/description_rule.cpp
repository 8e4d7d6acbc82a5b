/*
 * Decides which machine descriptions are accepted, judging them as code page 437 bytes; text from
 * the command line is converted from UTF-8 first and then held to the length and byte rules.
 */
#include "run_data/description_rule.h"

#include "text/cp437.h"
#include "text/messages.h"

#include <optional>
#include <utility>

namespace nopeustesti {

bool descriptionEntryTakes(unsigned char byte) {
  if (byte == ',' || byte == '.' || byte == ':' || byte == ';') return false;
  return byte >= ' ' && byte < 0xA6;
}

Result<std::string> descriptionFromCommandLine(std::string_view utf8) {
  std::optional<std::string> cp437 = cp437FromUtf8Exactly(utf8);
  if (!cp437) {
    return Problem{tr("it holds a character that code page 437 lacks, or a control character"),
                   kExitUsage};
  }
  if (cp437->empty() || cp437->size() > kMaxDescriptionLength) {
    return Problem{tr("it must be 1 to 20 characters long"), kExitUsage};
  }
  for (const char c : *cp437) {
    if (!descriptionEntryTakes(static_cast<unsigned char>(c))) {
      return Problem{
          tr("it must not hold , . : ; or characters the description entry does not take"),
          kExitUsage};
    }
  }
  return std::move(*cp437);
}

}  // namespace nopeustesti
