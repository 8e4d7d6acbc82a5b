/*
 * Hands a measurement to the writer of the chosen format: the switch names each format's writer
 * without a default, and output stream and measurement pass through unchanged.
 */
#include "measure/measurement_reports.h"

namespace nopeustesti {

void writeMeasurementReport(OutputFormat format, const Measurement& measurement, std::FILE* out) {
  switch (format) {
    case OutputFormat::Text:
      return writeMeasurementText(measurement, out);
    case OutputFormat::Json:
      return writeMeasurementJson(measurement, out);
    case OutputFormat::Csv:
      return writeMeasurementCsv(measurement, out);
    case OutputFormat::Markdown:
      return writeMeasurementMarkdown(measurement, out);
  }
}

}  // namespace nopeustesti
