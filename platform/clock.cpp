/*
 * Reads the steady clock in whole milliseconds, with any fraction cut off.
 */
#include "platform/clock.h"

#include <chrono>

namespace qv::platform {

int64_t milliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

} // namespace qv::platform
