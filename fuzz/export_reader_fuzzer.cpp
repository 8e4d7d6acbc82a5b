// Any bytes as an export given to the comparison: no crash, no hang, no stack exhausted however
// deep the nesting, and no exception but the reader's own. What reaches the terminal (the
// refusal, or the text report of the export compared with itself) holds no control character
// but the line ends, and a refusal never quotes the file at length.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "compare/comparison.h"
#include "compare/comparison_reports.h"
#include "report/export_reader.h"

namespace {

// No C0 control but the line end, no DEL, no C1 control written as UTF-8.
bool safeForATerminal(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return false;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      return false;
    }
  }
  return true;
}

std::string reported(void (*write)(const nopeustesti::Comparison&, std::FILE*),
                     const nopeustesti::Comparison& comparison) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&buffer, &size);
  if (out == nullptr) std::abort();
  write(comparison, out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nopeustesti;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const MeasurementExport exported = parseExport(text, "vienti.json");
    const Comparison comparison = compareExports({exported, exported}, {});
    if (!safeForATerminal(reported(writeComparisonText, comparison))) std::abort();
    static_cast<void>(reported(writeComparisonJson, comparison));
  } catch (const BadExport& bad) {
    // The message names the file and the key, never the value: a few hundred bytes at most.
    const std::string_view message = bad.what();
    if (message.size() > 400 || !safeForATerminal(message)) std::abort();
  }
  return 0;
}
