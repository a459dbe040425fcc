// Fuzz target of the platform image layer: any bytes as a file, checked,
// decoded by the system's decoder of the format found and copied out in a
// layout the input's last byte chooses. A decoder that built a larger
// picture than the header check declared would show a gap between the check
// and the decoder, and ends the run. Pictures are decoded up to 2^25
// pixels: a few bytes of a run-length BMP or of a TIFF whose coding has no
// bound declare a blank picture up to the layer's limit (2^28 pixels, 1 GB
// as BGRA), which the decoder fills for seconds; larger ones are checked
// like any other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/image/declaredImage.h"
#include "platform/image/qvImageArch.h"
#include "tests/fuzz/fuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzzInputPath(data, size);
    if (path == nullptr || size == 0) return 0;
    const qvDIBitmapArchRec *arch = qvGetDIBitmapArchRec();
    arch->is_supported(path);
    const qv::image::DeclaredImage declared = qv::image::declaredImage(data, size);
    constexpr int64_t budget = int64_t{1} << 25;
    if (declared.width > budget || declared.height > budget || declared.width * declared.height > budget) return 0;
    void *instance = arch->init_instance();
    if (arch->open(instance, path, "r") == 1) {
        static const long formats[] = {QV_DIB_BGR, QV_DIB_BGRA, QV_DIB_RGB, QV_DIB_BGRX, QV_DIB_BGRA_PREMULTIPLIED};
        qvDIBInfo info{};
        info.pixel_format = formats[data[size - 1] % 5];
        info.bit_size = 8;
        long strict = 0;
        if (arch->get_info(instance, &info, &strict)) {
            if (info.width > declared.width || info.height > declared.height) std::abort();
            // Copied out only when small, so that each run stays short.
            if (info.width * info.height <= 1L << 20) {
                std::vector<unsigned char> pixels(static_cast<size_t>(info.line_stride) * info.height);
                qvDIBitmapBuffer buffer{info, 0, pixels.data()};
                arch->read(instance, &buffer, static_cast<long>(pixels.size()));
            }
        }
    }
    arch->close(instance);
    arch->free_instance(instance);
    return 0;
}
