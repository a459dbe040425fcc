#include "vector/vplugin.h"

#include <atomic>

#include "base/qvDebug.h"

namespace {

// Read by every allocation; set from one thread while no vector is made.
std::atomic<qvPlugin> defaultVectorPlugin{nullptr};

} // namespace

qvPlugin qvGetDefaultVectorPlugin(void)
{
    return defaultVectorPlugin.load(std::memory_order_relaxed);
}

int qvsizeof(char type)
{
    switch (type) {
    case 'd': return sizeof(double);
    case 'f': return sizeof(float);
    case 'l': return sizeof(long);
    case 's': return sizeof(short);
    default:
        qvDebug(10, "qvsizeof", "unknown type %c\n", type);
        return 0;
    }
}
