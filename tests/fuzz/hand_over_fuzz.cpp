// Fuzz target of the single-instance hand-over decoder: any bytes, as they
// would arrive from another process. A message that decodes must encode back
// to the same bytes, and stay within the limits on count and size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/core/qvSingleInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > QV_HAND_OVER_MAX_BYTES + 16) return 0;
    const std::string message(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> args;
    if (!qv::toolkit::decodeArguments(message.data(), static_cast<int>(message.size()), &args)) return 0;
    if (args.size() > QV_HAND_OVER_MAX_ARGS) abort();
    std::string again;
    if (!qv::toolkit::encodeArguments(args, &again) || again != message) abort();
    return 0;
}
