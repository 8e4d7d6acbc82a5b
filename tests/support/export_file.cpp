/*
 * Builds the JSON text of made-up exports. machineExport splits whole-run times into the phases of
 * an ExportFixture, and exportJson turns such a fixture into the text of one export.
 * invocationsExportJson goes through both, once for all runs joined and once for each invocation,
 * and parses the texts to put the larger document together. withCopies parses a finished export
 * and adds its figures to the phases and the total. The phase shares are common to machineExport
 * and withCopies, so both split a run alike.
 */
#include "support/export_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace nopeustesti::testing {

namespace {

// The shares add up to 1, so the phases of a run add up to its whole time, apart from rounding.
constexpr std::array<double, 4> kPhaseShares{0.90, 0.05, 0.03, 0.02};
constexpr std::array<const char*, 4> kPhaseNames{
    "Phase 1: Calculations", "Phase 2: Graphics drawing", "Phase 3: Program execution",
    "Phase 4: Text writing"};

// Needs at least one sample, as the first, middle and last of the sorted values are read. The
// sorting is done on a copy, so samples_ms goes out in run order. With an even count the median is
// the upper of the two middle values: of 4 samples, the third smallest.
nlohmann::ordered_json figureJson(const std::vector<double>& samples_ms) {
  std::vector<double> sorted = samples_ms;
  std::sort(sorted.begin(), sorted.end());
  nlohmann::ordered_json figure;
  // Made-up summaries: the comparison works from the samples alone.
  figure["median_ms"] = sorted[sorted.size() / 2];
  figure["min_ms"] = sorted.front();
  figure["max_ms"] = sorted.back();
  figure["spread_pct"] = 1.5;
  figure["samples_ms"] = samples_ms;
  return figure;
}

}  // namespace

ExportFixture machineExport(std::string host, std::optional<std::string> description,
                            const std::vector<double>& whole_runs_ms) {
  ExportFixture fixture;
  fixture.host = std::move(host);
  fixture.description = std::move(description);
  for (const double whole_ms : whole_runs_ms) {
    for (std::size_t k = 0; k < kPhaseShares.size(); ++k) {
      fixture.phases_ms[k].push_back(whole_ms * kPhaseShares[k]);
    }
  }
  fixture.total_ms = whole_runs_ms;
  return fixture;
}

std::vector<double> spreadTimes(double first_ms, double step_ms, int count) {
  std::vector<double> times;
  // 7 and any count that is not a multiple of 7 visit every place once.
  for (int k = 0; k < count; ++k) {
    // Steps of 7 wrap round at count: a count of 5 gives the places 0, 2, 4, 1, 3. With a count of
    // 14 they would reach only 0 and 7, so a multiple of 7 takes k itself.
    const int place = count % 7 == 0 ? k : (k * 7) % count;
    times.push_back(first_ms + step_ms * place);
  }
  return times;
}

std::string exportJson(const ExportFixture& fixture) {
  std::vector<double> total = fixture.total_ms.value_or(std::vector<double>{});
  // Without a total of its own the fixture gets one summed run by run. The first phase sets the
  // number of runs; a shorter phase adds nothing to the runs it lacks, and extra samples of a
  // longer one are left out.
  if (!fixture.total_ms) {
    total.assign(fixture.phases_ms[0].size(), 0.0);
    for (const auto& phase : fixture.phases_ms) {
      for (std::size_t run = 0; run < total.size() && run < phase.size(); ++run) {
        total[run] += phase[run];
      }
    }
  }
  nlohmann::ordered_json json;
  json["schema_version"] = 1;
  json["version"] = fixture.version;
  // An unset value is written as null, so the key is there either way.
  json["timestamp"] = fixture.timestamp ? nlohmann::ordered_json(*fixture.timestamp) : nullptr;
  json["host"] = fixture.host;
  json["description"] =
      fixture.description ? nlohmann::ordered_json(*fixture.description) : nullptr;
  json["runs"] = total.size();
  json["warmup_runs"] = 1;
  json["warmup_total_ms"] = {total.empty() ? 0.0 : total.front() * 1.1};
  json["context"] = {
      {"processor", "Testisuoritin 3000"}, {"processors", 4},
      {"kernel", "Linux 6.1.0"},           {"load_average", 0.5},
      {"build_type", fixture.build_type},  {"optimised", fixture.build_type != "Debug"}};
  nlohmann::ordered_json phases = nlohmann::ordered_json::array();
  for (std::size_t k = 0; k < fixture.phases_ms.size(); ++k) {
    nlohmann::ordered_json phase{{"phase", k + 1}, {"name", kPhaseNames[k]}};
    // Adds the figures behind the phase's number and name; ordered_json keeps keys in the order
    // they were added.
    phase.update(figureJson(fixture.phases_ms[k]));
    phases.push_back(std::move(phase));
  }
  json["phases"] = std::move(phases);
  nlohmann::ordered_json whole{{"name", "Whole run"}};
  whole.update(figureJson(total));
  json["total"] = std::move(whole);
  json["classic"] = {{"phase1", 0.09}, {"phase2", 0}, {"phase3", 0}, {"phase4", 0}, {"total", 0.1}};
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
  for (const auto& [code, message] : fixture.warnings) {
    warnings.push_back({{"code", code}, {"message", message}});
  }
  json["warnings"] = std::move(warnings);
  json["cut_short"] = false;
  return json.dump(2) + "\n";
}

std::string invocationsExportJson(const std::string& host,
                                  const std::optional<std::string>& description,
                                  const std::vector<std::vector<double>>& whole_runs_ms) {
  std::vector<double> all_runs_ms;
  for (const auto& runs : whole_runs_ms)
    all_runs_ms.insert(all_runs_ms.end(), runs.begin(), runs.end());
  // The schema 1 export of all runs joined supplies the top-level figures; only the schema number
  // and the invocations are changed on top of it.
  nlohmann::ordered_json json =
      nlohmann::ordered_json::parse(exportJson(machineExport(host, description, all_runs_ms)));
  json["schema_version"] = 2;
  nlohmann::ordered_json invocations = nlohmann::ordered_json::array();
  int pid = 4100;
  for (const auto& runs : whole_runs_ms) {
    // Each invocation is made as an export of its own, from which only the timestamp, the context
    // and the samples are taken over.
    const nlohmann::ordered_json one =
        nlohmann::ordered_json::parse(exportJson(machineExport(host, description, runs)));
    nlohmann::ordered_json invocation;
    invocation["pid"] = pid++;
    invocation["timestamp"] = one["timestamp"];
    invocation["context"] = one["context"];
    invocation["runs"] = runs.size();
    nlohmann::ordered_json phases = nlohmann::ordered_json::array();
    for (const auto& phase : one["phases"]) {
      phases.push_back({{"phase", phase["phase"]}, {"samples_ms", phase["samples_ms"]}});
    }
    invocation["phases"] = std::move(phases);
    invocation["total"] = {{"samples_ms", one["total"]["samples_ms"]}};
    invocations.push_back(std::move(invocation));
  }
  json["invocations"] = std::move(invocations);
  return json.dump(2) + "\n";
}

std::string withCopies(const std::string& export_json, int jobs, double whole_median_ms,
                       double scaling) {
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(export_json);
  json["jobs"] = jobs;
  for (auto& phase : json["phases"]) {
    // Phases are numbered from 1 in the JSON, the shares from 0.
    const std::size_t k = phase["phase"].get<std::size_t>() - 1;
    // A whole median of 200 ms gives phase 1 a median of 180 ms and a slowest copy of 189 ms.
    phase["jobs_median_ms"] = whole_median_ms * kPhaseShares[k];
    phase["jobs_slowest_ms"] = whole_median_ms * kPhaseShares[k] * 1.05;
    phase["scaling"] = scaling;
    // The scaling per copy: 3.0 with 4 jobs gives 0.75.
    phase["efficiency"] = scaling / jobs;
  }
  json["total"]["jobs_median_ms"] = whole_median_ms;
  json["total"]["jobs_slowest_ms"] = whole_median_ms * 1.05;
  json["total"]["scaling"] = scaling;
  json["total"]["efficiency"] = scaling / jobs;
  return json.dump(2) + "\n";
}

}  // namespace nopeustesti::testing
