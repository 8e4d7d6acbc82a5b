#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

namespace nopeustesti {

// What failed, then what SDL says of it.
inline std::string sdlError(std::string_view what) {
  std::string message{what};
  message += ": ";
  message += SDL_GetError();
  return message;
}

}  // namespace nopeustesti
