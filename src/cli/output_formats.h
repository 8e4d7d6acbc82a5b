#pragma once

#include <cstdio>
#include <memory>

#include "cli/comparison.h"
#include "cli/listing_writer.h"
#include "cli/measurement.h"
#include "cli/output_format.h"

namespace nopeustesti {

// The one place where a format is picked for each mode: a new format is a file of its own and a
// line here.
void writeMeasurementReport(OutputFormat format, const Measurement& measurement, std::FILE* out);
// The comparison as text or JSON; the formats of a measurement's exports it has not, and gives
// as text.
void writeComparisonReport(OutputFormat format, const Comparison& comparison, std::FILE* out);
// Nothing for a format that the listing does not have.
std::unique_ptr<ListingWriter> listingWriterFor(OutputFormat format, std::FILE* out);

}  // namespace nopeustesti
