#include "bench/opaque.h"
#include "bench/progress.h"
#include "bench/workloads.h"

namespace nopeustesti {

// The call stays a real call and return: not inlined, and (with noipa, where the compiler has
// it) nothing about its body is used at the call.
#if defined(__clang__)
[[gnu::noinline]] void countToTen() {
#else
[[gnu::noipa]] void countToTen() {
#endif
  for (float counter = 1; unknownCounter(counter) <= 10; counter = counter + 1) {
  }
}

namespace {

// Four unconditional jumps: out to a landing place in another part of the program, back to
// right behind the first jump, out to a second landing place, and back to right ahead of the
// call. The landing places stand in a section of their own, far from the loop.
#if defined(_WIN32)
// PE/COFF's assembler has no section stack to step aside into from within a function, so the
// landing places stand in an assembly block of their own and the labels have names: the same
// four jumps. A second copy of the chain would fail the build on the names, never run apart.
asm(".section .text$nopeustesti_jump_chain,\"xr\"\n"
    "nopeustesti_jump_chain_out:\n\t"
    "jmp nopeustesti_jump_chain_back\n"
    "nopeustesti_jump_chain_out_again:\n\t"
    "jmp nopeustesti_jump_chain_end\n"
    ".text\n");

inline void jumpChain() {
  asm volatile(
      "jmp nopeustesti_jump_chain_out\n"
      "nopeustesti_jump_chain_back:\n\t"
      "jmp nopeustesti_jump_chain_out_again\n"
      "nopeustesti_jump_chain_end:\n");
}
#else
inline void jumpChain() {
  asm volatile(
      "jmp 1f\n"
      "2:\n\t"
      "jmp 3f\n"
      ".pushsection .text.nopeustesti_jump_chain,\"ax\",@progbits\n"
      "1:\n\t"
      "jmp 2b\n"
      "3:\n\t"
      "jmp 4f\n"
      ".popsection\n"
      "4:\n");
}
#endif

}  // namespace

void executionPhase(Console& console) {
  for (float outer = 1; unknownCounter(outer) <= 100; outer = outer + 1) {
    float pass = 0;
    do {
      pass = unknownCounter(pass + 1);
      for (float inner = 1; unknownCounter(inner) <= 5; inner = inner + 1) {
        jumpChain();
        countToTen();
      }
    } while (pass != 500);
    updateProgress(console, static_cast<float>(Extended{outer} / 4 + 50));
  }
}

}  // namespace nopeustesti
