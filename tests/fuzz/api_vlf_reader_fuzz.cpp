// Fuzz target of the engine API's parameter-file loaders: any bytes are
// opened through the API and read the way its applications read a file -
// each pending chunk through the loader of its id, skipped when the id is
// unknown or the loader answers false - into the records of one engine,
// whose configuration every chunk may change. Malformed input must end the
// loop with a refusal, never a crash, a hang or an allocation that ends the
// process.
#include <cstdint>
#include <cstring>

#include "tests/fuzz/fuzzInput.h"
#include "velmorinLib/velmorin.h"

namespace {

vzBool loadChunk(VelmorinFile *file, const char *id, VelmorinSource source, VelmorinSpecgram specgram)
{
    if (strcmp(id, "F0  ") == 0) return velmorinVlfLoadF0(file, source);
    if (strcmp(id, "UVF0") == 0) return velmorinVlfLoadUnvoicedF0(file, source);
    if (strcmp(id, "PRLV") == 0) return velmorinVlfLoadPeriodicityLevel(file, source);
    if (strcmp(id, "F0CN") == 0) return velmorinVlfLoadF0Candidates(file, source);
    if (strcmp(id, "AP  ") == 0 || strcmp(id, "APSG") == 0) return velmorinVlfLoadAperiodicity(file, source);
    if (strcmp(id, "SPEC") == 0) return velmorinVlfLoadSpecgram(file, specgram);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzzInputPath(data, size);
    if (path == nullptr) return 0;
    VelmorinConfig config;
    _velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, VZ_ENGINE_EXP4TEST);
    Velmorin engine = _velmorinInitialize(&config);
    // The engine's creation hands the library the standard streams: the
    // messages stay quiet.
    qvSetWarningFlag(0);
    VelmorinSource source = _velmorinSourceInitialize(engine, nullptr);
    VelmorinSpecgram specgram = _velmorinSpecgramInitialize(engine, nullptr);
    VelmorinFile *file = velmorinVlfOpen(path, "r");
    if (file != nullptr) {
        if (velmorinVlfLoadHeader(file, engine)) {
            char id[5];
            long chunkSize = 0;
            while (velmorinVlfLoadChunkInfo(file, id, &chunkSize)) {
                if (!loadChunk(file, id, source, specgram)) velmorinVlfSkipChunk(file, chunkSize);
            }
        }
        velmorinVlfClose(file);
    }
    velmorinSpecgramDestroy(specgram);
    velmorinSourceDestroy(source);
    velmorinDestroy(engine);
    return 0;
}
