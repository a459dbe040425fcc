// The first-generation engine calls of the tool's road.
#include "main/velmorinRoadData.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/velmorinSynth.h"

qvDVectors velmorinRazaraF0(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    return velmorin::halvo::extractF0(d.x.get(), s.razaraF0, run.callback, nullptr);
}

bool velmorinSingleSpectrogram(const RunData &d, const VelmorinRunSettings &s)
{
    // The spectrogram comes back at its signal's level: single precision
    // holds it for a signal the engine analyses as it is, not for one far
    // above (a float's samples near their largest).
    if (!s.razara_flag || s.razara_synth_flag || s.ana_flag || s.src_flag || d.outputVLF) return false;
    const double peak = velmorin::level::readingOf(d.x.get(), s.razaraSpectrogram.fs).peak;
    return velmorin::level::sampleGain(peak, d.scale) == 1.0;
}

bool velmorinRazaraSpectrogram(RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    d.freeSpectrogram();
    if (velmorinSingleSpectrogram(d, s)) {
        d.sgramSingle.reset(
            velmorin::razara::bodyC03maSingle(d.x.get(), d.f0(), s.razaraSpectrogram, run.callback, nullptr));
    } else {
        d.sgram.reset(velmorin::razara::bodyC03ma(d.x.get(), d.f0(), s.razaraSpectrogram, run.callback, nullptr));
    }
    return d.hasSpectrogram();
}

qvDMatrix velmorinRazaraAperiodicity(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    if (s.lx1_flag) {
        return velmorin::razaraAperiodicity::part4(d.x.get(), d.f0(), s.razaraAperiodicity, run.callback, nullptr);
    }
    if (d.level() == nullptr) {
        qvError(1, "velmorin: F0 information file (-f0infofile option) is required to extract aperiodicity of this "
                   "version\n");
    }
    return velmorin::razaraAperiodicity::erb2(d.x.get(), d.f0(), d.level(), s.razaraAperiodicity, run.callback,
                                              nullptr);
}

qvDVector velmorinRazaraSynthesis(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    const velmorin::RazaraSynthesisSettings &r = s.razaraSynthesis;
    // Without a map (none asked for, or none reachable) time stretches
    // uniformly.
    velmorin::OwnedVector imap(r.sconv != 1.0 ? xvelmorinMakeImap(d.sgram.get(), s.shift, 70.0, 5.0, r.sconv, r.fs)
                                              : nullptr);
    return velmorin::synthesis::synthesiseGraded(d.sgram.get(), d.f0(), d.ap.get(), imap.get(), r, run.callback,
                                                 nullptr);
}
