#pragma once
// Local clock and the process's uniform random source.

#include <QDateTime>
#include <cstdint>

namespace quorvel {

// Uniform integer in [low, high], from one generator seeded once.
int32_t RandomInRange(int32_t low, int32_t high);
// A fresh seed: a forked process must not draw the same numbers as its parent.
void ReseedRandom();
// Local date and time as seconds since 1970-01-01 00:00:00 local.
int64_t LocalSecondsSinceEpoch();
QDateTime LocalNow();

}  // namespace quorvel
