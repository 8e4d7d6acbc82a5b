#include <string>

#include "console/cp437.h"
#include "listing/listing_writer.h"
#include "report/json_text.h"

namespace nopeustesti {

namespace {

class JsonListingWriter : public ListingWriter {
 public:
  explicit JsonListingWriter(std::FILE* out) : out_(out) {}

  void begin() override { std::fputs("[", out_); }

  void row(const ResultRecord& record, std::optional<float> speed, float fastest_speed) override {
    std::string text = "{\"description\": " + jsonString(utf8FromCp437(record.description));
    for (int phase = 1; phase <= kPhaseCount; ++phase) {
      text += ", \"phase" + std::to_string(phase) +
              "\": " + jsonFromNumberForm(record.times.phase(phase));
    }
    text += ", \"total\": " + jsonFromNumberForm(record.times.total());
    text += ", \"speed_ratio\": " + (speed ? jsonNumber(*speed / fastest_speed, 4) : "null") + "}";
    std::fprintf(out_, "%s\n  %s", rows_ == 0 ? "" : ",", text.c_str());
    ++rows_;
  }

  void end() override { std::fputs(rows_ == 0 ? "]\n" : "\n]\n", out_); }

 private:
  std::FILE* out_;
  long rows_ = 0;
};

}  // namespace

std::unique_ptr<ListingWriter> jsonListingWriter(std::FILE* out) {
  return std::make_unique<JsonListingWriter>(out);
}

}  // namespace nopeustesti
