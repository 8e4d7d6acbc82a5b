#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

// Events put on SDL's queue as a video driver would put them there, for the window tests.
namespace nopeustesti::sdl_events {

inline void pushKeyDown(SDL_Window* window, SDL_Keycode key, Uint16 modifiers = KMOD_NONE,
                        bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = SDL_GetWindowID(window);
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  event.key.keysym.mod = modifiers;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

inline void pushText(SDL_Window* window, const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = SDL_GetWindowID(window);
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// An event with nothing but its type, such as SDL_QUIT.
inline void pushEvent(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

}  // namespace nopeustesti::sdl_events
