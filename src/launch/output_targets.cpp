#include "launch/output_targets.h"

#include <vector>

#include "files/output_target.h"

#include "launch/option_table.h"
#include "launch/option_values.h"
#include "report/export_target.h"
#include "text/messages.h"
#include "text/result.h"

namespace nopeustesti {

namespace {

// One file the options ask to be written, and where its name leads now.
struct Output {
  const char* option;
  std::string path;
  OutputTarget target;
};

std::vector<Output> outputsOf(const CommandLineOptions& options) {
  std::vector<Output> outputs;
  for (const auto& [format, path] : options.exports) {
    outputs.push_back(
        {exportOptionOf(format), path, path == "-" ? OutputTarget{} : lookUpOutputTarget(path)});
  }
  if (const auto& chart = options.compare.plot_path) {
    outputs.push_back({"--plot", *chart, lookUpOutputTarget(*chart)});
  }
  return outputs;
}

// Whether the file may be written there; otherwise why not.
Result<void> writable(const OutputTarget& target, const GuardedFile& results) {
  switch (target.kind()) {
    case OutputKind::Folder:
    case OutputKind::Socket:
    case OutputKind::BlockDevice:
      return Problem{whyNotWritten(target.kind(), target.error()), kExitUsage};
    case OutputKind::Unreachable:  // told when it is written, as any file that fails
      return {};
    case OutputKind::NewFile:
    case OutputKind::RegularFile:
    case OutputKind::Stream:
      break;
  }
  if (const GuardedMatch match = results.matchOf(target); match != GuardedMatch::None) {
    return Problem{whyRefused(match), kExitUsage};
  }
  return {};
}

UsageError refusal(const char* option, const std::string& path, const std::string& why) {
  return {std::string(option) + ": " +
          formatted(tr("cannot write %s: %s"), quoted(path).c_str(), why.c_str())};
}

bool toStandardOutput(const Output& output, const std::optional<FileIdentity>& standard_output) {
  if (output.path == "-") return true;
  // A name that stands for what standard output is open on, as /dev/stdout does. A file or a
  // device that standard output was sent to, named by its own name, is not standard output:
  // a file is replaced apart from it, and a device takes what each writes.
  return output.target.standsForOpenFile() && output.target.identity() &&
         output.target.identity() == standard_output;
}

// A character device (/dev/null, a terminal) takes any number of outputs, as it takes a shell's
// redirections; a file or a FIFO holds one.
bool sameFile(const Output& a, const Output& b) {
  if (a.target.characterDevice() || b.target.characterDevice()) return false;
  if (a.target.identity() && b.target.identity()) {
    return a.target.identity() == b.target.identity();
  }
  return a.target.place() && a.target.place() == b.target.place();
}

std::string spelled(const Output& output) {
  return std::string(output.option) + "=" + quoted(output.path);
}

std::optional<UsageError> twoInOnePlace(const CommandLineOptions& options,
                                        const std::vector<Output>& outputs) {
  const std::optional<FileIdentity> standard_output = identityOfStandardOutput();
  // An explicit report format asks for the report, which an export to "-" would take the
  // place of.
  std::optional<std::string> first_onto_standard_output;
  if (options.format == OutputFormat::Json) first_onto_standard_output = "--json";
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (toStandardOutput(outputs[i], standard_output)) {
      if (first_onto_standard_output) {
        return UsageError{formatted(tr("%s and %s both write onto standard output, where only "
                                       "one output can go"),
                                    first_onto_standard_output->c_str(),
                                    spelled(outputs[i]).c_str())};
      }
      first_onto_standard_output = spelled(outputs[i]);
      continue;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (outputs[j].path != "-" && sameFile(outputs[j], outputs[i])) {
        return UsageError{formatted(tr("%s and %s write into the same file, which can hold only "
                                       "one of them"),
                                    spelled(outputs[j]).c_str(), spelled(outputs[i]).c_str())};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<UsageError> refusedOutputTarget(const CommandLineOptions& options,
                                              const std::string& results_folder) {
  const GuardedFile results = resultsFilesIn(results_folder);
  const std::vector<Output> outputs = outputsOf(options);
  for (const Output& output : outputs) {
    if (output.path == "-") continue;
    if (const Result<void> taken = writable(output.target, results); !taken) {
      return refusal(output.option, output.path, taken.message());
    }
  }
  return twoInOnePlace(options, outputs);
}

}  // namespace nopeustesti
