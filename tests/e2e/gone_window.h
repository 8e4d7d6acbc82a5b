#pragma once

#include <string>

namespace nopeustesti::e2e {

// Requests of a connection of its own to a window it has just destroyed, for seeing what the
// process does with the error the server answers; each waits for that answer.
enum class RequestToGoneWindow {
  SendEvent,  // what SDL's wake-ups of the window's thread are
  Map,
};

void makeRequestToGoneWindow(const std::string& display_name, RequestToGoneWindow request);

}  // namespace nopeustesti::e2e
