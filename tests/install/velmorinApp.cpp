// Analyses a WAV file with the second-generation engine and writes its
// resynthesis: the road of an application, through the installed header and
// library alone. It seeds the library's random numbers first, so that every
// run writes the same bytes.
//
//     velmorinapp <input.wav> <output.wav>
//
// Status 0 when the output was written, 1 with a line naming the failed
// step otherwise.
#include <cstdio>
#include <memory>
#include <type_traits>

#include <velmorin.h>

namespace {

// The records, destroyed in reverse order of creation (the engine last).
template <typename Record, vzBool (*Destroy)(Record)>
struct Destroyer {
    void operator()(Record record) const { Destroy(record); }
};
template <typename Record, vzBool (*Destroy)(Record)>
using Owned = std::unique_ptr<std::remove_pointer_t<Record>, Destroyer<Record, Destroy>>;

bool failed(const char *step)
{
    std::fprintf(stderr, "velmorinapp: %s failed\n", step);
    return false;
}

bool resynthesise(const char *input, const char *output)
{
    qvSRand(1);
    VelmorinConfig config;
    if (!_velmorinInitConfig(&config, 1001, 3003)) return failed("_velmorinInitConfig");
    const Owned<Velmorin, velmorinDestroy> engine(_velmorinInitialize(&config));
    if (!engine) return failed("_velmorinInitialize");
    // The WAV reader is linked into the library: no plug-in file is needed.
    if (!velmorinReadAudioFile(engine.get(), input, nullptr)) return failed("velmorinReadAudioFile");

    const Owned<VelmorinSource, velmorinSourceDestroy> source(_velmorinSourceInitialize(engine.get(), nullptr));
    if (!source || !velmorinSourceCompute(engine.get(), source.get(), nullptr, 0)) return failed("the source");
    const Owned<VelmorinSpecgram, velmorinSpecgramDestroy> specgram(_velmorinSpecgramInitialize(engine.get(), nullptr));
    if (!specgram || !velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0)) {
        return failed("the spectrogram");
    }
    const Owned<VelmorinSynth, velmorinSynthDestroy> synth(_velmorinSynthInitialize(engine.get(), nullptr));
    if (!synth || !velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0)) {
        return failed("the synthesis");
    }
    if (!velmorinNormalizeSynthWave(engine.get(), synth.get(), 0.9765625)) return failed("the normalisation");
    if (!velmorinWriteSynthAudioFile(engine.get(), synth.get(), output, "output_wav", 16)) {
        return failed("velmorinWriteSynthAudioFile");
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmorinapp <input.wav> <output.wav>\n");
        return 1;
    }
    return resynthesise(argv[1], argv[2]) ? 0 : 1;
}
