#pragma once

namespace nopeustesti {

// The version of the keys of the JSON report and export, which --compare reads only in this
// version: a change of the keys it reads raises it.
inline constexpr int kExportSchemaVersion = 1;

}  // namespace nopeustesti
