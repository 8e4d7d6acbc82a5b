// The chart's format by its file's name, in every build: one without cairo reads it too, to say
// which format it does not draw.

#include <cctype>

#include "compare/comparison_chart.h"

namespace nopeustesti {

std::optional<ChartFormat> chartFormatFor(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "png") return ChartFormat::Png;
  if (extension == "svg") return ChartFormat::Svg;
  if (extension == "pdf") return ChartFormat::Pdf;
  return std::nullopt;
}

}  // namespace nopeustesti
