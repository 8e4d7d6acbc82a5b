#pragma once

#include "run_data/program_state.h"
#include "run_data/screen.h"

namespace nopeustesti {

inline constexpr int kTableRowsPerPage = 13;

// Counts the saved records and leads to the first page of the table.
Screen showComparisonTable(ProgramState& state);
// Draws the page at the table's offset, every time reading the results file from its start.
Screen drawTablePage(ProgramState& state);
// Offers scrolling after a full page, then leads to the restart menu.
Screen scrollTable(ProgramState& state);

}  // namespace nopeustesti
