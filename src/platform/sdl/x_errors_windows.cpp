#include "platform/sdl/x_errors.h"

namespace nopeustesti {

// SDL draws with Windows' own window system there: no X server reports anything to answer.
void answerXErrors() {}

}  // namespace nopeustesti
