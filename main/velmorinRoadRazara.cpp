// The first-generation engine calls of the tool's road, with the constants
// the tool passes them.
#include "main/velmorinRoadData.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/velmorinSynth.h"

qvDVectors velmorinRazaraF0(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    return xvelmorinHalvo(d.x.get(), d.scale, s.lower_f0, s.upper_f0, s.f0shift, s.samp_freq, s.fft_length, 0, 0,
                          run.callback, nullptr);
}

qvDMatrix velmorinRazaraSpectrogram(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    return xvelmorinBodyC03ma(d.x.get(), d.f0(), 1.4, 0.6, 0.2, d.scale, s.shift, s.frame, s.samp_freq, s.fft_length,
                              s.fast_version, s.lx1_flag, run.callback, nullptr);
}

qvDMatrix velmorinRazaraAperiodicity(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    const long bins = s.ap_fft_length / 2 + 1;
    if (s.lx1_flag) {
        return xvelmorinAperiodicPart4(d.x.get(), d.f0(), d.scale, s.f0shift, s.apshift, s.samp_freq, bins,
                                       run.callback, nullptr);
    }
    if (d.level() == nullptr) {
        qvError(1, "velmorin: F0 information file (-f0infofile option) is required to extract aperiodicity of this "
                   "version\n");
    }
    return xvelmorinAperiodicPartERB2(d.x.get(), d.f0(), d.level(), d.scale, s.f0shift, s.apshift, s.samp_freq, bins,
                                      run.callback, nullptr);
}

qvDVector velmorinRazaraSynthesis(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run,
                                  double pconv, double fconv)
{
    // Without a map (none asked for, or none reachable) time stretches
    // uniformly.
    velmorin::OwnedVector imap(
        s.tconv != 1.0 ? xvelmorinMakeImap(d.sgram.get(), s.f0shift, 70.0, 5.0, s.tconv, s.samp_freq) : nullptr);
    return xvelmorinSynthTB07ca(d.sgram.get(), d.f0(), d.ap.get(), imap.get(), pconv, fconv, s.tconv, s.gd_bw, s.gd_sd,
                                s.gd_cornf, s.gd_delfrac, s.shift, s.samp_freq, s.no_fractional, s.zero_phase,
                                s.no_random_phase, s.proportional_gd, s.lx1_flag, run.callback, nullptr);
}
