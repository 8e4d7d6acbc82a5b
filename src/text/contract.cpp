#include "text/contract.h"

#include <cstdio>
#include <cstdlib>

namespace nopeustesti {

void brokenPromise(const char* condition, const char* file, int line) {
  // A fault of the program itself, for its developer: in English, as the compiler's and the
  // debugger's words are, and without the catalogue, which might be what broke.
  std::fprintf(stderr, "nopeustesti: %s:%d: broken promise: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace nopeustesti
