/*
 * Picks the writer that fits an output format, with one switch for each kind of result: a
 * measurement, a comparison and a listing.
 */
#include "cli/output_formats.h"

#include "cli/comparison_reports.h"
#include "cli/measurement_reports.h"

namespace nopeustesti {

// No switch here has a default, so a compiler that warns about unhandled enumerators points at
// each one when a format is added.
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

// The caller must expect a null pointer: Csv and Markdown leave the switch and reach the last
// return.
std::unique_ptr<ListingWriter> listingWriterFor(OutputFormat format, std::FILE* out) {
  switch (format) {
    case OutputFormat::Text:
      return textListingWriter(out);
    case OutputFormat::Json:
      return jsonListingWriter(out);
    case OutputFormat::Csv:
    case OutputFormat::Markdown:
      break;  // the command line offers these for measurements only
  }
  return nullptr;
}

}  // namespace nopeustesti
