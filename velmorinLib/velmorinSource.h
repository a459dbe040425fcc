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
    unsigned long versionId;       /* VZ_CONFIG_VERSION_ID */
    unsigned long engineVersionId; /* VZ_ENGINE_... */
} VelmorinSourceConfigGeneric;

/* First-generation engines (VZ_ENGINE_LX1_R, VZ_ENGINE_LX2_B): carried,
   not read by the computations. */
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

/* Second-generation engines (VZ_ENGINE_GEN8X and after). */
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

/* Fills config with the defaults of the engine id (for VZ_ENGINE_GEN8X
   only the first four second-generation values; a reset completes the
   rest). False, config untouched, for a null config, a versionId other
   than VZ_CONFIG_VERSION_ID or an unknown engine id. */
vzBool _velmorinSourceInitConfig(VelmorinSourceConfigUnion *config, unsigned long versionId,
                                 unsigned long engineVersionId);
/* A new source record of the engine with a copy of config (null: the
   defaults of the engine's default engine id); the caller's until
   velmorinSourceDestroy. Creating or resetting a record sets the engine's
   F0 frame shift to its frame shift. Null for a null engine or a
   configuration the API cannot use: channels an octave 1 to 48, harmonics
   1 to 100, candidates 1 to 100, side margin 0 to 10, the other numbers
   finite. */
VelmorinSource _velmorinSourceInitialize(Velmorin velmorin, VelmorinSourceConfigUnion *config);
/* Frees the parts and applies config (null: the defaults); the state
   stays. False, nothing changed, for a null record or a configuration the
   API cannot use. */
vzBool _velmorinSourceReset(VelmorinSource source, VelmorinSourceConfigUnion *config);
/* Frees the F0 information, candidates, voicing and aperiodicity; false
   for null. */
vzBool velmorinSourceClear(VelmorinSource source);
/* Frees the record once no job uses it (it waits for them). False for null
   and when called from the callback of a job that uses it. */
vzBool velmorinSourceDestroy(VelmorinSource source);
/* The state; VZ_STATE_UNKNOWN for null. */
vzState velmorinSourceGetState(VelmorinSource source);

/* F0, then aperiodicity. inputWave (inputWaveLength samples, used in place
   for this call; the engine then holds no samples) may be null: the
   engine's samples. An array with samples that are not finite numbers or
   beyond 1e100 is analysed through a copy in which they are silence, with
   a warning; the array is never changed. False for a null argument, no
   samples (warning "velmorin: the wave to analyse holds no samples\n"),
   values the API cannot use (see velmorin.h; nothing changed), or a failed or cancelled
   computation (the state stays at its computing value), a result holding
   a value that is not a finite number among them (warning "velmorin: the
   F0 information holds ..." or "... the aperiodicity holds ..."). */
vzBool velmorinSourceCompute(Velmorin velmorin, VelmorinSource source, double *inputWave, long inputWaveLength);
/* Start the F0 or (on an F0 already there) the aperiodicity as a job on
   the job record's samples. False, nothing started, for a null argument,
   no samples (with the warning above) or no F0, values the API cannot use,
   or a thread that does not start. */
vzBool velmorinSourceComputeF0Async(VelmorinAsync async, VelmorinSource source);
vzBool velmorinSourceComputeAperiodicityAsync(VelmorinAsync async, VelmorinSource source);

/* The F0 frame grid (f0FrameShift ms a frame). The time of the frame
   nearest to positionSec, on a grid of whole samples (the frame through
   frame when given); -1.0, frame untouched, for a null argument, and with a
   warning for a shift below half a sample or a position that is not a
   number, nearest to a frame before the first, or nearest to a frame whose
   number a long cannot hold (2^63 and beyond). The answer is arithmetic
   alone, the same on every machine. */
double velmorinSourceQuantizePosition(Velmorin velmorin, VelmorinSource source, double positionSec, long *frame);
/* Seconds of a frame (not range-checked); -1.0 for a null argument. */
double velmorinSourceGetFramePosition(Velmorin velmorin, VelmorinSource source, long frame);
/* True for every record (the frame shift is fixed); false for null. */
vzBool velmorinSourceIsFixedFrameShift(VelmorinSource source);
/* Frames of the F0; rows and columns of the aperiodicity; -1 for null or
   none. */
long velmorinSourceGetF0NumFrames(VelmorinSource source);
long velmorinSourceGetAperiodicityNumFrames(VelmorinSource source);
long velmorinSourceGetAperiodicityFrequencyLength(VelmorinSource source);

/* Values of one frame. False, nothing changed, for a null argument, a
   missing part or a frame (candidate) out of range, and for a value set
   that is not a finite number (an F0 also above 100 kHz; the synthesis
   and the parameter-file writers refuse a track above half the engine's
   sampling frequency). Setting an F0
   sets the unvoiced F0 too, and the voicing (1 above 0, else 0) where the
   record has them; setting a frame unvoiced keeps its unvoiced F0. */
vzBool velmorinSourceGetF0(Velmorin velmorin, VelmorinSource source, long frame, double *value);
vzBool velmorinSourceSetF0(Velmorin velmorin, VelmorinSource source, long frame, double value);
vzBool velmorinSourceSetUnvoiced(Velmorin velmorin, VelmorinSource source, long frame);
vzBool velmorinSourceGetUnvoicedF0(Velmorin velmorin, VelmorinSource source, long frame, double *value);
vzBool velmorinSourceSetUnvoicedF0(Velmorin velmorin, VelmorinSource source, long frame, double value);
/* Copy min(aperiodicityBufferLength, columns) values of a row to or from
   the buffer (a length of 0 or less copies nothing). */
vzBool velmorinSourceGetAperiodicity(Velmorin velmorin, VelmorinSource source, long frame, double *aperiodicityBuffer,
                                     long aperiodicityBufferLength);
vzBool velmorinSourceSetAperiodicity(Velmorin velmorin, VelmorinSource source, long frame, double *aperiodicityBuffer,
                                     long aperiodicityBufferLength);
/* Row `frame` of the aperiodicity (its columns, to read and write): the
   record's, valid until its next F0 or aperiodicity computation, clear,
   reset, velmorinSourceCreate or ...CreateAperiodicity, aperiodicity load
   or destroy. Null for a null argument, no aperiodicity or a frame out of
   range. */
double *velmorinSourceGetAperiodicityPointer(Velmorin velmorin, VelmorinSource source, long frame);
/* Candidate `candidate` (below the count of the candidates made or loaded)
   of a frame's F0 candidates. */
vzBool velmorinSourceGetF0Candidate(Velmorin velmorin, VelmorinSource source, long frame, long candidate,
                                    double *value);
vzBool velmorinSourceSetF0Candidate(Velmorin velmorin, VelmorinSource source, long frame, long candidate, double value);

/* Empty parts to fill by hand, replacing the record's: an F0 (with its
   periodicity level, and unvoiced F0 and voicing where the record's engine
   has them) of nframes zeros; an aperiodicity of nframes rows as wide as
   the record's engine makes it; both; and ncandidates zero candidates for
   every F0 frame. False, nothing changed, for a null argument, a count
   below 1, no F0 (candidates), or parts beyond the process's memory. */
vzBool velmorinSourceCreateF0(Velmorin velmorin, VelmorinSource source, long nframes);
vzBool velmorinSourceCreateAperiodicity(Velmorin velmorin, VelmorinSource source, long nframes);
vzBool velmorinSourceCreate(Velmorin velmorin, VelmorinSource source, long nframes);
vzBool velmorinSourceCreateF0Candidates(Velmorin velmorin, VelmorinSource source, long ncandidates);

/* What the record's engine produces: a periodicity level (second
   generation), an unvoiced F0 (after Gen8x, with two candidates or more),
   F0 candidates (second generation, two candidates or more). False for
   null. */
vzBool velmorinSourceIsPeriodicityLevelSupported(VelmorinSource source);
vzBool velmorinSourceIsUnvoicedF0Supported(VelmorinSource source);
vzBool velmorinSourceIsF0CandidatesSupported(VelmorinSource source);

/* Seconds of the last F0 and aperiodicity computations (0.0 for null);
   analysis channels of the last second-generation F0 (0 for null). */
double velmorinSourceGetF0ComputeTime(VelmorinSource source);
double velmorinSourceGetAperiodicityComputeTime(VelmorinSource source);
long velmorinSourceGetTotalChannelsInF0Compute(VelmorinSource source);

#ifdef __cplusplus
}
#endif

#endif
