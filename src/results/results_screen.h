#pragma once

#include <cstddef>

#include "program_state.h"
#include "screen.h"

namespace nopeustesti {

// The times of the finished run, the save question and the description entry. Leads to the
// save with a non-empty description, or to the comparison table.
Screen showResults(ProgramState& state);

inline constexpr std::size_t kMaxDescriptionLength = 20;

// Whether the description entry takes this code page 437 byte: the space and the characters up
// to 0xA5 (the letters with accents), but not , . : ; which would break the results file's items.
bool descriptionEntryTakes(unsigned char byte);

}  // namespace nopeustesti
