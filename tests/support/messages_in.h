#pragma once

#include <string>

namespace nopeustesti::testing {

// The command line's messages in the given locale (such as "fi_FI.UTF-8") from the build
// tree's catalogues while this lives; C again afterwards, as the tests otherwise run.
class MessagesIn {
 public:
  explicit MessagesIn(const std::string& locale);
  ~MessagesIn();
  MessagesIn(const MessagesIn&) = delete;
  MessagesIn& operator=(const MessagesIn&) = delete;
};

}  // namespace nopeustesti::testing
