#ifndef VELMORIN_ROAD_DATA_H
#define VELMORIN_ROAD_DATA_H

// What a run of the tool's road makes, shared by the road and the engine
// calls of each generation.
#include "main/velmorinTool.h"
#include "velmorin/core/velmorinFiniteResult.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinSynth.h"

// Everything a run makes; freed at its end, candidates by the F0 track's
// frame count.
struct RunData {
    velmorin::OwnedVector x;
    velmorin::OwnedVectors f0info;
    velmorin::OwnedVector vuv;
    qvDVectors *candidates = nullptr;
    velmorin::OwnedMatrix sgram;
    // In place of sgram where the spectrogram only feeds the
    // second-generation synthesiser (velmorinSingleSpectrogram).
    qv::OwnedMatrixOf<float> sgramSingle;
    velmorin::OwnedMatrix ap;
    velmorin::OwnedVector synthesised;

    // Full scale of the samples: the first-generation analysis works on
    // 16-bit sample values.
    double scale = 1.0;
    bool inputVLF = false;
    bool outputVLF = false;
    // The aperiodicity holds two sigmoid parameters a frame, not a spectrum.
    bool sigmoidAP = false;
    // A spectrum aperiodicity's grid, when the synthesis reads it on the F0
    // frames itself.
    velmorin::synthesis::ApGrid apGrid;
    long channels = 0;
    long numChannel = 1;
    const char *engineName = "";

    RunData() = default;
    RunData(const RunData &) = delete;
    RunData &operator=(const RunData &) = delete;
    ~RunData() { freeCandidates(); }

    qvDVector member(long i) const { return f0info != nullptr && f0info->num_vector > i ? f0info->vector[i] : nullptr; }
    qvDVector f0() const { return member(0); }
    qvDVector level() const { return member(1); }
    qvDVector tuned() const { return member(2); }
    // The F0 that drives aperiodicity and synthesis: the tuned F0 of every
    // frame when there is one.
    qvDVector drivingF0() const { return tuned() != nullptr ? tuned() : f0(); }
    long frames() const { return f0() != nullptr ? f0()->length : 0; }
    // The spectrogram in whichever precision the run keeps it.
    velmorin::synthesis::SpectrogramRows spectrogram() const
    {
        if (sgramSingle != nullptr) return sgramSingle.get();
        return sgram.get();
    }
    bool hasSpectrogram() const { return sgram != nullptr || sgramSingle != nullptr; }
    // Whether a stage made its result, every value of it a finite number
    // (a warning says so when one is not).
    bool finiteF0() const { return f0info != nullptr && velmorin::finiteResult(f0info.get(), "F0 information"); }
    bool finiteSpectrogram() const
    {
        if (sgramSingle != nullptr) return velmorin::finiteResult(sgramSingle.get(), "spectrogram");
        return sgram != nullptr && velmorin::finiteResult(sgram.get(), "spectrogram");
    }
    void freeSpectrogram()
    {
        sgram.reset();
        sgramSingle.reset();
    }

    void freeCandidates()
    {
        if (candidates == nullptr) return;
        for (long i = 0; i < frames(); i++) xdvsfree(candidates[i]);
        xqvFree(candidates);
        candidates = nullptr;
    }
    void freeF0()
    {
        freeCandidates();
        f0info.reset();
        vuv.reset();
    }
};

// The first-generation engine call of each stage; null when it fails.
qvDVectors velmorinRazaraF0(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run);
// The first generation's spectrogram is kept in single precision when it
// only feeds the second-generation synthesiser: that halves a long signal's
// largest matrix, and its values differ from the double ones by a few parts
// in a million. Files the analysis writes keep double precision, and so
// does the spectrogram of a signal far above the engine's working level.
bool velmorinSingleSpectrogram(const RunData &d, const VelmorinRunSettings &s);
// The first-generation spectrogram into d (sgramSingle or sgram, as
// velmorinSingleSpectrogram decides); false when it fails.
bool velmorinRazaraSpectrogram(RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run);
// Part4 under -lx1, else the ERB method, which needs the periodicity level.
qvDMatrix velmorinRazaraAperiodicity(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run);
// Graded excitation, through a time map when the time is stretched and the
// spectrogram gives one.
qvDVector velmorinRazaraSynthesis(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run);

#endif
