#pragma once

#include <vector>

#include "console/framebuffer.h"
#include "platform/sdl/scaled_expansion.h"

namespace nopeustesti {

// The parts of the display where after differs from before, so that a window keeping the last
// frame redraws and sends only those. One rectangle at most for each band of a text row's
// height (the screens change text cells, the progress bar and the odd line), from the first to
// the last row of the band that differs and widened to whole cells; bands next to each other
// with the same columns are joined. Top to bottom, never overlapping; every pixel that differs
// lies in one. *areas is emptied first; its storage is reused.
void findChangedAreas(const Framebuffer& before, const Framebuffer& after,
                      std::vector<PixelRect>* areas);

}  // namespace nopeustesti
