#ifndef VELMORIN_SYNTH_PULSE_H
#define VELMORIN_SYNTH_PULSE_H

// The steps of a second-generation pulse that draw random numbers, with
// their source given, and where a pulse's responses land. The entry points
// of velmorinSynth.h draw from the process sequence as they go; the
// synthesiser gives each pulse the stretch reserved for it.
#include "velmorin/synthesis/velmorinSynthDraws.h"
#include "velmorin/velmorinSynth.h"

namespace velmorin::synthesis {

// Where a pulse's responses are added: into out from sample `at` on, only
// the samples in [begin, end) of it.
struct Placement {
    qvDVector out;
    long at;
    long begin;
    long end;
};

// The aperiodicity as the pulses read it: sigmoid parameters or a spectrum
// a row, either one row per F0 frame or, for a spectrum on a coarser grid,
// rows resampled on demand as xvelmorinComputeAperiodicity makes them.
struct ApRows {
    qvDMatrix ap;
    ApGrid grid;

    bool resampled() const { return grid.apShiftMs > 0.0 && grid.apShiftMs != grid.f0ShiftMs; }
    long count() const { return resampled() ? grid.frames : ap->row; }
};

// xssGetGroupDelay and xssGetRandomizePhaseFilter on the given numbers.
qvDVector groupDelay(qvFFTRec *fftrec, qvDVector fgdsw, qvDVector rho, double gdbw, double gdsd, double fs, long fftl,
                     Draws &draws);
qvDVector randomizePhaseFilter(qvFFTRec *fftrec, qvDVector adjd, qvDVector fgdsw, qvDVector rho, double gdbw,
                               double gdsd, double fs, long fftl, Draws &draws);

// tsUpdateFractionalF0SpectrumBuffer on the given numbers.
void updateFractionalBuffer(VelmorinSynthInfoKolvex *info, double fractionalIndex, double delsp, Draws &draws);

} // namespace velmorin::synthesis

#endif
