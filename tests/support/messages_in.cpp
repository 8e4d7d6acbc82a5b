/*
 * Sets LC_ALL and then sets the messages up again, on construction and on destruction alike.
 */
#include "support/messages_in.h"

#include <cstdlib>

#include "text/messages.h"

#ifndef NOPEUSTESTI_CATALOGUE_DIR
#error "NOPEUSTESTI_CATALOGUE_DIR names the build tree's catalogues"
#endif

namespace nopeustesti::testing {

MessagesIn::MessagesIn(const std::string& locale) {
  ::setenv("LC_ALL", locale.c_str(), 1);
  // Comes after setenv, so that the new locale is already in the environment.
  setUpMessages(NOPEUSTESTI_CATALOGUE_DIR);
}

MessagesIn::~MessagesIn() {
  ::setenv("LC_ALL", "C", 1);
  setUpMessages(NOPEUSTESTI_CATALOGUE_DIR);
}

}  // namespace nopeustesti::testing
