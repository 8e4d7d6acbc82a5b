#pragma once

namespace nopeustesti {

// Puts /dev/null on each of descriptors 0, 1 and 2 that the program was started without
// (`nopeustesti >&-`), opened the wrong way round so that using it still fails as using the
// closed descriptor would (EBADF). Otherwise the first file the program opens would get the
// number, and what is printed on standard output would land in the results file.
void takeClosedStandardDescriptors();

}  // namespace nopeustesti
