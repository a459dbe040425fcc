// Fuzz target of the BMP reader: any bytes as a file, opened through the
// "bmp" image plug-in and read in a memory layout the input chooses, through
// the plug-in layer's buffer checks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/fuzzInput.h"
#include "toolkit/image/qvDIBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static qvPlugin plugin = [] {
        fuzzInputPath(nullptr, 0);
        _qvAddPluginRec(&qvGetBmpPluginRec()->head, "bmp");
        return qvInitDIBitmapInstancePlugin("bmp");
    }();
    if (plugin == nullptr || size == 0) return 0;
    const char *path = fuzzInputPath(data, size);
    if (path == nullptr || !qvOpenDIBitmapFilePlugin(plugin, path, "r")) return 0;
    // The last byte picks the requested layout and its demands.
    static const long formats[] = {1, 3, 5, 7, 9, 11, 25, 27, 59};
    const uint8_t choice = data[size - 1];
    qvDIBInfo info{};
    info.pixel_format = formats[choice % 9];
    info.pixel_stride = choice & 0x10 ? 4 : 3;
    info.upside_down = choice >> 5 & 1;
    info.bit_size = 8;
    long strict = choice & 0x40 ? QV_DIB_STRICT_UPSIDE_DOWN | QV_DIB_STRICT_FOURTH_POSITION | QV_DIB_STRICT_BLUE_FIRST : 0;
    qvDIBInfo fileInfo{};
    qvGetDIBitmapFileInfoPlugin(plugin, &fileInfo);
    if (qvGetDIBitmapInfoPlugin(plugin, &info, &strict)) {
        std::vector<unsigned char> pixels(static_cast<size_t>(info.line_stride) * info.height);
        qvDIBitmapBuffer buffer{info, 0, pixels.data()};
        qvReadDIBitmapPlugin(plugin, &buffer, static_cast<long>(pixels.size()));
        // A record claiming one row more than its buffer holds is refused.
        buffer.info.height++;
        qvReadDIBitmapPlugin(plugin, &buffer, static_cast<long>(pixels.size()));
    }
    qvCloseDIBitmapFilePlugin(plugin);
    return 0;
}
