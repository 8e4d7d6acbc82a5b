#pragma once

namespace nopeustesti {

// How a mode without a window writes what it found. Each format is a file of its own that turns
// the mode's result into text, and each mode has one place that picks it (its *_formats.cpp).
enum class OutputFormat {
  Text,      // for people: the report, or the table's columns with bars
  Json,      // for programs: one JSON document
  Csv,       // for spreadsheets: one row per counted run (measurements only)
  Markdown,  // for documents: the report's table (measurements only)
};

}  // namespace nopeustesti
