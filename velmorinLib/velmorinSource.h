#ifndef VELMORIN_LIB_VELMORIN_SOURCE_H
#define VELMORIN_LIB_VELMORIN_SOURCE_H

/* The source record: F0 information (F0, periodicity level, unvoiced F0),
   voicing, F0 candidates and aperiodicity of one analysis, with the
   configuration of its engine generation. Included by velmorinLib/velmorin.h,
   which declares the engine object and the callback types used here. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _VelmorinSource *VelmorinSource;

/* The head that every layout begins with. */
typedef struct {
    unsigned long versionId;       /* layout version: 1001 */
    unsigned long engineVersionId; /* engine id: 1008, 2000, 3000 ... 3003 */
} VelmorinSourceConfigGeneric;

/* First-generation engines (1008, 2000): carried, not read by the
   computations. */
typedef struct {
    unsigned long versionId;
    unsigned long engineVersionId;
    long numChannelsInOctave;
    double windowStretchFactor;
    double smoothingLengthRelToFc;
    double minimumSmoothingLength;
    double exponentForNonlinearSum;
    long numHarmonicsForInitialEstimate;
} VelmorinSourceConfigLx2;

/* Second-generation engines (3000 and above). */
typedef struct {
    unsigned long versionId;
    unsigned long engineVersionId;
    long channelsPerOctave;
    long numberOfHarmonicsForExtraction;
    long numberOfHarmonicsForRefinement;
    double vuvThreshold;
    double periodicityShaping;
    long numberOfF0Candidates; /* 2 or more: candidates, tracking and unvoiced F0 */
    double aperiodicityExponent;
    long aperiodicitySideMargin;
    vzBool sigmoidAperiodicity; /* two sigmoid parameters a frame */
} VelmorinSourceConfigKolvexGen9;

typedef union {
    VelmorinSourceConfigGeneric generic;
    VelmorinSourceConfigLx2 lx2;
    VelmorinSourceConfigKolvexGen9 kolvex;
} VelmorinSourceConfigUnion;

/* Configuration and lifecycle. A null configuration takes the engine's
   default engine id. Creating or resetting a record sets the engine's F0
   frame shift to its frame shift. */
vzBool _velmorinSourceInitConfig(VelmorinSourceConfigUnion *config, unsigned long versionId,
                                 unsigned long engineVersionId);
VelmorinSource _velmorinSourceInitialize(Velmorin velmorin, VelmorinSourceConfigUnion *config);
vzBool _velmorinSourceReset(VelmorinSource source, VelmorinSourceConfigUnion *config);
vzBool velmorinSourceClear(VelmorinSource source);
/* Waits for a job that uses the record; false when called from that job's
   callback. */
vzBool velmorinSourceDestroy(VelmorinSource source);
vzState velmorinSourceGetState(VelmorinSource source);

/* F0 then aperiodicity; inputWave (inputWaveLength samples) replaces the
   engine's samples for this call, which the engine then no longer holds. */
vzBool velmorinSourceCompute(Velmorin velmorin, VelmorinSource source, double *inputWave, long inputWaveLength);
vzBool velmorinSourceComputeF0Async(VelmorinAsync async, VelmorinSource source);
vzBool velmorinSourceComputeAperiodicityAsync(VelmorinAsync async, VelmorinSource source);

/* The F0 frame grid (f0FrameShift ms a frame). */
double velmorinSourceQuantizePosition(Velmorin velmorin, VelmorinSource source, double positionSec, long *frame);
double velmorinSourceGetFramePosition(Velmorin velmorin, VelmorinSource source, long frame);
vzBool velmorinSourceIsFixedFrameShift(VelmorinSource source);
long velmorinSourceGetF0NumFrames(VelmorinSource source);
long velmorinSourceGetAperiodicityNumFrames(VelmorinSource source);
long velmorinSourceGetAperiodicityFrequencyLength(VelmorinSource source);

/* Values of one frame; false for a missing part or a frame out of range. */
vzBool velmorinSourceGetF0(Velmorin velmorin, VelmorinSource source, long frame, double *value);
vzBool velmorinSourceSetF0(Velmorin velmorin, VelmorinSource source, long frame, double value);
vzBool velmorinSourceSetUnvoiced(Velmorin velmorin, VelmorinSource source, long frame);
vzBool velmorinSourceGetUnvoicedF0(Velmorin velmorin, VelmorinSource source, long frame, double *value);
vzBool velmorinSourceSetUnvoicedF0(Velmorin velmorin, VelmorinSource source, long frame, double value);
vzBool velmorinSourceGetAperiodicity(Velmorin velmorin, VelmorinSource source, long frame, double *aperiodicityBuffer,
                                     long aperiodicityBufferLength);
vzBool velmorinSourceSetAperiodicity(Velmorin velmorin, VelmorinSource source, long frame, double *aperiodicityBuffer,
                                     long aperiodicityBufferLength);
double *velmorinSourceGetAperiodicityPointer(Velmorin velmorin, VelmorinSource source, long frame);
vzBool velmorinSourceGetF0Candidate(Velmorin velmorin, VelmorinSource source, long frame, long candidate,
                                    double *value);
vzBool velmorinSourceSetF0Candidate(Velmorin velmorin, VelmorinSource source, long frame, long candidate, double value);

/* Empty parts of nframes frames (ncandidates candidates) to fill by hand. */
vzBool velmorinSourceCreateF0(Velmorin velmorin, VelmorinSource source, long nframes);
vzBool velmorinSourceCreateAperiodicity(Velmorin velmorin, VelmorinSource source, long nframes);
vzBool velmorinSourceCreate(Velmorin velmorin, VelmorinSource source, long nframes);
vzBool velmorinSourceCreateF0Candidates(Velmorin velmorin, VelmorinSource source, long ncandidates);

/* What the record's engine produces. */
vzBool velmorinSourceIsPeriodicityLevelSupported(VelmorinSource source);
vzBool velmorinSourceIsUnvoicedF0Supported(VelmorinSource source);
vzBool velmorinSourceIsF0CandidatesSupported(VelmorinSource source);

double velmorinSourceGetF0ComputeTime(VelmorinSource source);
double velmorinSourceGetAperiodicityComputeTime(VelmorinSource source);
long velmorinSourceGetTotalChannelsInF0Compute(VelmorinSource source);

#ifdef __cplusplus
}
#endif

#endif
