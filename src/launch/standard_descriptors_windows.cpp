#include <fcntl.h>
#include <io.h>

#include <initializer_list>

#include "launch/standard_descriptors.h"

namespace nopeustesti {

void takeClosedStandardDescriptors() {
  for (const int fd : {0, 1, 2}) {
    if (::_get_osfhandle(fd) >= 0) continue;
    // NUL opened the wrong way round, as on Linux: using it fails as the closed one would.
    const int taken = ::_open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
    if (taken < 0) continue;
    if (taken != fd) {
      ::_dup2(taken, fd);
      ::_close(taken);
    }
  }
}

}  // namespace nopeustesti
