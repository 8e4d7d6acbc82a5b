#pragma once

namespace nopeustesti {

// The version of the keys of the JSON report and export, which --compare reads only in this
// version: a change of the keys it reads raises it.
inline constexpr int kExportSchemaVersion = 1;

// What the measuring mode writes: a measurement in one process keeps version 1, so that readers
// of it go on reading such exports; --invocations writes version 2, which has every key of 1
// (over the runs of all invocations) and an "invocations" list, one object per process.
inline constexpr int kSingleInvocationSchemaVersion = 1;
inline constexpr int kInvocationsSchemaVersion = 2;

}  // namespace nopeustesti
