#ifndef QV_PLATFORM_CLOCK_H
#define QV_PLATFORM_CLOCK_H

#include <cstdint>

namespace qv::platform {

// Milliseconds of a monotonic clock, counted from an arbitrary start: only
// differences between two readings mean anything.
int64_t milliseconds();

} // namespace qv::platform

#endif
