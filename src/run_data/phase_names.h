#pragma once

#include <array>
#include <string_view>

#include "run_data/run_stamps.h"

namespace nopeustesti {

// What each phase measures, as the comparison table's legend names it.
inline constexpr std::array<std::string_view, kPhaseCount> kPhaseNames{
    "Vaihe 1: Laskutoimituksia", "Vaihe 2: Grafiikanpiirto", "Vaihe 3: Ohjelmansuoritus",
    "Vaihe 4: Tekstinkirjoitus"};

}  // namespace nopeustesti
