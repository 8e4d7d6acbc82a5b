#include "compare/cairo_chart_fonts.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace nopeustesti {

void makeChartFontsAvailable() {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (size == 0) return;
    if (size < program.size()) {
      program.resize(size);
      break;
    }
    program.resize(program.size() * 2);
  }
  const std::filesystem::path fonts = std::filesystem::path(program).parent_path() / L"fonts";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fonts, error)) {
    if (entry.path().extension() != L".ttf") continue;
    // Registered again on a later chart, which only counts the font once more for this process.
    ::AddFontResourceExW(entry.path().c_str(), FR_PRIVATE, nullptr);
  }
}

}  // namespace nopeustesti
