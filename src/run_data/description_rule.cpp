#include "run_data/description_rule.h"

#include "text/cp437.h"
#include "text/messages.h"

namespace nopeustesti {

bool descriptionEntryTakes(unsigned char byte) {
  if (byte == ',' || byte == '.' || byte == ':' || byte == ';') return false;
  return byte >= ' ' && byte < 0xA6;
}

std::optional<std::string> descriptionFromCommandLine(std::string_view utf8, std::string* why) {
  const std::optional<std::string> cp437 = cp437FromUtf8Exactly(utf8);
  if (!cp437) {
    *why = tr("it holds a character that code page 437 lacks, or a control character");
    return std::nullopt;
  }
  if (cp437->empty() || cp437->size() > kMaxDescriptionLength) {
    *why = tr("it must be 1 to 20 characters long");
    return std::nullopt;
  }
  for (const char c : *cp437) {
    if (!descriptionEntryTakes(static_cast<unsigned char>(c))) {
      *why = tr("it must not hold , . : ; or characters the description entry does not take");
      return std::nullopt;
    }
  }
  return cp437;
}

}  // namespace nopeustesti
