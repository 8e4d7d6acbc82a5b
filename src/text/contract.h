#pragma once

// The promises the code makes to itself, checked where the comments state them: a phase from 1
// to 4, a figure within the five, samples that are not empty. A broken one is a fault of the
// program, not of its input or its machine (see text/result.h for what is reported
// instead), so it is not reported but stops the program at once, saying where and what:
//   nopeustesti: FILE:LINE: broken promise: phase >= 1 && phase <= kPhaseCount
// The checks are compiled in with the build option NOPEUSTESTI_ASSERTIONS (on in the presets
// and the fuzz build, off in release builds and the packages); without it a check is nothing,
// and its condition is not evaluated. None stands in a timed phase's loop: the phases run the
// same instructions whichever way the program is built.

#if defined(NOPEUSTESTI_ASSERTIONS) && NOPEUSTESTI_ASSERTIONS
#define NOPEUSTESTI_EXPECT(condition) \
  ((condition) ? static_cast<void>(0) \
               : ::nopeustesti::brokenPromise(#condition, __FILE__, __LINE__))
#else
// sizeof keeps the condition's names used without evaluating anything.
#define NOPEUSTESTI_EXPECT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif

namespace nopeustesti {

// Whether this build checks its promises.
inline constexpr bool kChecksPromises =
#if defined(NOPEUSTESTI_ASSERTIONS) && NOPEUSTESTI_ASSERTIONS
    true;
#else
    false;
#endif

// Says on standard error which promise broke and where, and aborts.
[[noreturn, gnu::cold]] void brokenPromise(const char* condition, const char* file, int line);

}  // namespace nopeustesti
