/*
 * Sends a comparison to the JSON writer, which takes the gate into its object, or to the text
 * writer, where the gate's lines follow the report if there is a gate.
 */
#include "compare/comparison_reports.h"

namespace nopeustesti {

void writeComparisonReport(OutputFormat format, const Comparison& comparison,
                           const SlowdownGate* gate, std::FILE* out) {
  switch (format) {
    case OutputFormat::Json:
      return writeComparisonJson(comparison, gate, out);
    case OutputFormat::Text:
    case OutputFormat::Csv:
    case OutputFormat::Markdown:
      writeComparisonText(comparison, out);
      if (gate) writeSlowdownGateText(*gate, comparison, out);
      return;
  }
}

}  // namespace nopeustesti
