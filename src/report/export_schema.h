#pragma once

namespace nopeustesti {

// What the measuring mode writes: a measurement in one process keeps version 1, so that readers
// of it go on reading such exports; --invocations writes version 2, which has every key of 1
// (over the runs of all invocations) and an "invocations" list, one object per process.
inline constexpr int kSingleInvocationSchemaVersion = 1;
inline constexpr int kInvocationsSchemaVersion = 2;
// A change of the keys that --compare reads raises the newest version, and the comparison reads
// every version from the first to it.

}  // namespace nopeustesti
