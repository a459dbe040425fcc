// Fuzz target of the Susie picture conversion: the information and bits
// handles a Susie plug-in answers, taken from the input (two bytes give the
// information handle's length, the rest is the bits), converted into the
// layout the adapter offers or a variation of it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/fuzz/fuzzInput.h"
#include "toolkit/image/susieInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        fuzzInputPath(nullptr, 0);
        return true;
    }();
    if (!quiet || size < 3) return 0;
    const size_t infoLength = std::min<size_t>(size - 3, static_cast<size_t>(data[0] | data[1] << 8));
    const uint8_t choice = data[2];
    // Exact-size copies, so that any read past a handle is caught.
    const std::vector<unsigned char> info(data + 3, data + 3 + infoLength);
    const std::vector<unsigned char> bits(data + 3 + infoLength, data + size);
    if (info.size() < 16) return 0;
    int32_t width, height;
    uint16_t depth;
    memcpy(&width, info.data() + 4, 4);
    memcpy(&height, info.data() + 8, 4);
    memcpy(&depth, info.data() + 14, 2);
    qvDIBInfo layout{};
    if (!qvSusieLayout(width, height, depth, &layout) || static_cast<int64_t>(width) * height > (1 << 16)) return 0;
    if (choice & 1) layout.upside_down = 0;
    if (choice & 2) layout.pixel_stride = layout.pixel_stride == 3 ? 4 : 3;
    if (choice & 4) layout.line_stride += 4;
    std::vector<unsigned char> pixels(static_cast<size_t>(layout.line_stride) * layout.height);
    qvDIBitmapBuffer buffer{layout, 0, pixels.data()};
    qvConvertSusiePicture(info.data(), info.size(), bits.empty() ? nullptr : bits.data(), bits.size(), &buffer,
                          pixels.data());
    return 0;
}
