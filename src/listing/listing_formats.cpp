#include "listing/listing_writer.h"

namespace nopeustesti {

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
