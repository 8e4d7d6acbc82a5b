#pragma once

// Barriers that keep the optimiser from computing a workload in advance or dropping it. They
// emit no instructions of their own beyond what holding the value in memory or a register needs.

namespace nopeustesti {

// The compiler forgets what it knows of the value: a constant argument is worked on at run time,
// every time.
template <class T>
inline T unknown(T value) {
  asm volatile("" : "+m"(value));
  return value;
}

// The value counts as used and is stored, though nothing reads it.
template <class T>
inline void keep(const T& value) {
  asm volatile("" : : "m"(value));
}

// For loop counters held in an SSE register: each step and test must really be done.
inline float unknownCounter(float counter) {
  asm volatile("" : "+x"(counter));
  return counter;
}

}  // namespace nopeustesti
