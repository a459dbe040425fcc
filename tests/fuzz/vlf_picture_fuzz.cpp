// Fuzz target of the pictures of parameter files: any bytes are read as a
// parameter file by the picture program's loader and, when it takes them,
// drawn on a small picture. Values that are not numbers, frame shifts and
// widths at their limits, tracks of any length against one another: a
// refusal or a picture, never a crash, a hang or an allocation the input does
// not justify.
#include <cstddef>
#include <cstdint>
#include <string>

#include "eval/picture/pictureAnalysis.h"
#include "eval/picture/pictureDraw.h"
#include "tests/fuzz/fuzzInput.h"

// fontconfig keeps its caches for the life of the process; nothing of ours
// allocates through it.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzzInputPath(data, size);
    if (path == nullptr) return 0;
    velmorinpicture::Analysis analysis;
    std::string error;
    if (!velmorinpicture::readParameterFile(path, analysis, error)) return 0;
    velmorinpicture::drawPicture(analysis,
                                 velmorinpicture::layoutFor(velmorinpicture::minWidth, velmorinpicture::minHeight));
    return 0;
}
