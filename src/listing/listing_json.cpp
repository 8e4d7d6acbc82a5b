#include <string>

#include "listing/listing_writer.h"
#include "report/json_text.h"
#include "text/cp437.h"

namespace nopeustesti {

namespace {

// The listing's JSON grows by keys without changing its version, which changes only when a key
// it has changes its meaning or goes. Version 1 is the first object; before it the listing was
// a bare array with times under unit-less keys.
constexpr int kListingSchemaVersion = 1;

// An object with its schema_version and the records under "results", the times in seconds as
// the results file holds them (hence "_s").
class JsonListingWriter : public ListingWriter {
 public:
  explicit JsonListingWriter(std::FILE* out) : out_(out) {}

  void begin() override {
    std::fprintf(out_, "{\n  \"schema_version\": %d,\n  \"results\": [", kListingSchemaVersion);
  }

  void row(const ResultRecord& record, std::optional<float> speed, float fastest_speed) override {
    std::string text = "{\"description\": " + jsonString(utf8FromCp437(record.description));
    for (int phase = 1; phase <= kPhaseCount; ++phase) {
      text += ", \"phase" + std::to_string(phase) +
              "_s\": " + jsonFromNumberForm(record.times.phase(phase));
    }
    text += ", \"total_s\": " + jsonFromNumberForm(record.times.total());
    text += ", \"speed_ratio\": " + (speed ? jsonNumber(*speed / fastest_speed, 4) : "null") + "}";
    std::fprintf(out_, "%s\n    %s", rows_ == 0 ? "" : ",", text.c_str());
    ++rows_;
  }

  void end() override { std::fputs(rows_ == 0 ? "]\n}\n" : "\n  ]\n}\n", out_); }

 private:
  std::FILE* out_;
  long rows_ = 0;
};

}  // namespace

std::unique_ptr<ListingWriter> jsonListingWriter(std::FILE* out) {
  return std::make_unique<JsonListingWriter>(out);
}

}  // namespace nopeustesti
