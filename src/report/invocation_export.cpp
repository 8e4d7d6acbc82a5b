/*
 * Reads what one measuring process wrote, in a single pass over its text. parseExport() does the
 * checks shared with the comparison, then calls back with the document, where the helpers here
 * check and take the remaining keys. They refuse by throwing NotAnExport from inside that
 * callback, so a caller gets either a complete InvocationExport or an exception.
 */
#include "report/invocation_export.h"

#include "report/export_checks.h"
#include "report/export_keys.h"
#include "report/export_schema.h"
#include "report/whole_text.h"
#include "text/messages.h"

namespace nopeustesti {

namespace {

using namespace export_checks;
namespace keys = export_keys;

// An invocation measures in its own process alone, and writes the first version.
void checkSingleInvocation(const ExportScalar& schema_version) {
  if (wholeOf(schema_version) != kSingleInvocationSchemaVersion) {
    throw NotAnExport(formattedWhole(tr("its schema_version is %s, and an invocation writes %d"),
                                     shownValue(schema_version), kSingleInvocationSchemaVersion));
  }
}

// Nothing that merely resembles a boolean is taken: 0, 1 or a quoted "true" is refused, with the
// key and the kind found in the message.
bool booleanOf(const ExportScalar& value, const std::string& path) {
  if (present(value, path).kind != JsonKind::Boolean) {
    throw NotAnExport(formattedWhole(tr("%s is %s, not true or false"), path, kindOf(value.kind)));
  }
  return value.boolean;
}

// The warm-up runs' whole times, and the first one's phases where there is one.
void readWarmup(ExportDocument& document, InvocationExport& read) {
  read.warmup_total_ms = timesOf(document.warmup_total_ms, std::string(keys::kWarmupTotalMs));
  // Without warm-up runs the phases are neither checked nor read, and first_warmup_phases_ms keeps
  // its zeros; an empty warmup_total_ms is what tells these from measured times.
  if (read.warmup_total_ms.empty()) return;
  checkObject(document.warmup_kind, std::string(keys::kWarmup));
  const std::string key = keys::keyIn(keys::kWarmup, keys::kPhasesMs);
  const std::vector<double> phases = timesOf(document.warmup_phases_ms, key);
  // The copy below indexes phases up to kPhaseCount, so a shorter list would be read past its end
  // and a longer one would lose times silently.
  if (phases.size() != kPhaseCount) {
    throw NotAnExport(formattedWhole(tr("%s holds %zu times, and a run has %d phases"), key,
                                     phases.size(), kPhaseCount));
  }
  for (std::size_t k = 0; k < kPhaseCount; ++k) read.first_warmup_phases_ms[k] = phases[k];
}

void readClassic(const ExportDocument& document, InvocationExport& read) {
  checkObject(document.classic_kind, std::string(keys::kClassic));
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    const std::string key = keys::keyIn(keys::kClassic, keys::kClassicTimes[k]);
    const ExportScalar& value = present(document.classic[k], key);
    // A null passes both tests and leaves the entry nullopt, which stays distinct from a measured
    // 0.
    if (value.kind == JsonKind::Number) {
      read.classic_s[k] = value.number.value;
    } else if (value.kind != JsonKind::Null) {
      throw NotAnExport(
          formattedWhole(tr("%s is %s, not a number or null"), key, kindOf(value.kind)));
    }
  }
}

}  // namespace

InvocationExport parseInvocationExport(std::string_view json_text, const std::string& name) {
  InvocationExport read;
  read.exported = parseExport(json_text, name, {}, [&](ExportDocument& document) {
    checkSingleInvocation(document.schema_version);
    read.cut_short = booleanOf(document.cut_short, std::string(keys::kCutShort));
    // The export has taken the text by now: its kind is what is left to check.
    const std::string timestamp(keys::kTimestamp);
    if (present(document.timestamp, timestamp).kind != JsonKind::String) {
      throw NotAnExport(
          formattedWhole(tr("%s is %s, not a string"), timestamp, kindOf(document.timestamp.kind)));
    }
    // Copied, so that the result owns its text and does not depend on the document once the parse
    // is over.
    read.context_json = std::string(document.context.raw);
    readWarmup(document, read);
    readClassic(document, read);
  });
  // Taken after parseExport() returns: during the callback read.exported is still empty, as it is
  // assigned only from the finished result.
  read.timestamp = read.exported.timestamp.value_or("");
  return read;
}

}  // namespace nopeustesti
