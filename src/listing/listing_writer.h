#pragma once

#include <cstdio>
#include <memory>
#include <optional>

#include "report/output_format.h"
#include "run_data/result_record.h"

namespace nopeustesti {

// Writes the terminal listing of the saved results in one format: begin, a row for each record
// in the file's order, end. The listing itself reads the file and tells of damage.
class ListingWriter {
 public:
  virtual ~ListingWriter() = default;
  virtual void begin() = 0;
  // speed is the record's speed figure, nothing when its total cannot be compared (0 or below);
  // fastest_speed that of the fastest record, to which the ratios are scaled.
  virtual void row(const ResultRecord& record, std::optional<float> speed, float fastest_speed) = 0;
  virtual void end() = 0;
};

// The table's columns with a bar of block characters (UTF-8), one file each.
std::unique_ptr<ListingWriter> textListingWriter(std::FILE* out);
// A JSON object: its schema_version, and the records with their speed ratios under "results".
std::unique_ptr<ListingWriter> jsonListingWriter(std::FILE* out);

// The writer of a format, nothing for one that the listing does not have. A new format is a
// file of its own and a line in listing_formats.cpp.
std::unique_ptr<ListingWriter> listingWriterFor(OutputFormat format, std::FILE* out);

}  // namespace nopeustesti
