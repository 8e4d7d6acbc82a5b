#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "text/contract.h"

namespace nopeustesti {

// How the program tells what went wrong. One policy for all of it:
//
// - Failure (text/failure.h) is what the console's operations and the file channels throw:
//   the classic error kinds of a text console's program and those a file shared by several
//   machines or damaged brings. The screen or mode that can go on catches it where it can (a
//   save's question, the table's notice of damage); one that nothing catches ends the program
//   with its kind told and status 1 (Program::run).
// - Control flow that is no error is an exception of its own that carries nothing:
//   ProgramEndRequested (the window was closed, console.h) unwinds to the program's loop,
//   ScriptExhausted (the headless platform ran out of keys) to the test that scripted them.
// - Everything else that can fail in a way the user is told returns a Result: the value, or a
//   Problem, the message already in the user's language and the exit status the program ends
//   with if it goes no further. No out-parameter for the message and no "" standing for
//   success. An error number goes no further than the file layer's own answers (a target's
//   kind, a whole write's outcome) and the one function that words it into a Problem; a
//   caller that adds its own words wraps the message ("cannot write FILE: " + message).
// - Inside one terminal mode, an exception of the mode's own (BadExport, BadComparisonInput,
//   CopiesFailed) may carry such a message from deep in its work to the mode's entry, which
//   alone catches it and turns it into the message and exit status; it never leaves the mode.
//   So may the JSON cursor's faults to the export reader, and std::bad_alloc, a library's
//   std::runtime_error or std::system_error to the step that can say so.
// - A promise the code makes to itself (an index within what a comment allows, samples that
//   are not empty) is no error to report but a fault: it is checked with NOPEUSTESTI_EXPECT
//   (text/contract.h), in the builds that check, and never for outside input, which is
//   always checked and refused with a message.

// The exit statuses a Problem ends the program with: 1 for what went wrong (a file, the
// machine, a comparison's input), 2 for a command line that asks what cannot be done.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// What went wrong, as the user is told it.
struct Problem {
  std::string message;  // in the user's language
  int exit_status = kExitFailure;
};

// The value, or the Problem that kept it from being made.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}
  Result(Problem problem) : held_(std::in_place_index<1>, std::move(problem)) {}

  bool ok() const { return held_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only of a result that is ok.
  T& value() {
    NOPEUSTESTI_EXPECT(ok());
    return *std::get_if<0>(&held_);
  }
  const T& value() const {
    NOPEUSTESTI_EXPECT(ok());
    return *std::get_if<0>(&held_);
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The value, or nothing when there is a problem, for a caller that needs no message.
  std::optional<T> taken() && {
    if (!ok()) return std::nullopt;
    return std::move(value());
  }

  // Only of a result that is not ok.
  const Problem& problem() const {
    NOPEUSTESTI_EXPECT(!ok());
    return *std::get_if<1>(&held_);
  }
  const std::string& message() const { return problem().message; }
  int exitStatus() const { return problem().exit_status; }

 private:
  std::variant<T, Problem> held_;
};

// Done, or the Problem that kept it from being done.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Problem problem) : problem_(std::move(problem)) {}

  bool ok() const { return !problem_.has_value(); }
  explicit operator bool() const { return ok(); }

  // Only of a result that is not ok.
  const Problem& problem() const {
    NOPEUSTESTI_EXPECT(!ok());
    return *problem_;
  }
  const std::string& message() const { return problem().message; }
  int exitStatus() const { return problem().exit_status; }

 private:
  std::optional<Problem> problem_;
};

}  // namespace nopeustesti
