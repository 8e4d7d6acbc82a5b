#include "compare/comparison_reports.h"

namespace nopeustesti {

void writeComparisonReport(OutputFormat format, const Comparison& comparison, std::FILE* out) {
  switch (format) {
    case OutputFormat::Json:
      return writeComparisonJson(comparison, out);
    case OutputFormat::Text:
    case OutputFormat::Csv:
    case OutputFormat::Markdown:
      return writeComparisonText(comparison, out);
  }
}

}  // namespace nopeustesti
