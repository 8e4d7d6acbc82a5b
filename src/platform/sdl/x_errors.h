#pragma once

namespace nopeustesti {

// Makes the program answer the errors an X server reports as the definition explains (nothing on
// Windows, which has no X server). Called before SDL opens its connections: SDL's own handler
// passes on what it does not take to the handler it found.
void answerXErrors();

}  // namespace nopeustesti
