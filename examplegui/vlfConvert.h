#ifndef GENERATEVLF_VLF_CONVERT_H
#define GENERATEVLF_VLF_CONVERT_H

// One audio file into one parameter file through the engine API.
#include <string>

#include "velmorinLib/velmorin.h"

typedef struct {
    Velmorin engine;
    VelmorinSource source;
    VelmorinSpecgram specgram;
} VlfRecords;

typedef enum {
    vlfConverted,
    vlfConvertReadFailed,
    vlfConvertComputeFailed, // the engine failed or was stopped by its callback
    vlfConvertWriteFailed,
} VlfConvertResult;

// Told after every counted computation: its number (from 1) and the seconds
// of audio it covered.
typedef void (*VlfComputedFunc)(void *data, int iteration, double audioSeconds);

typedef struct {
    int repeat;        // computations per file, at least 1
    int *warmedUp;     // 0 until the first computation: with repeat >= 2 it is a warm-up, not counted
    VlfComputedFunc computed;
    void *data;
} VlfConvertStep;

// Reads input, computes source information and spectrogram step.repeat
// times and, with an output name, writes the parameter file. When the read
// fails, readFailure (when given) receives the lines the library printed
// about it (the reader's reason, the engine API's refusal), else it is
// emptied.
VlfConvertResult vlfConvertFile(const VlfRecords *records, const char *input, const char *output,
                                const VlfConvertStep *step, std::string *readFailure);
// The chunk list of what the source record supports, and the file: header,
// chunks in that order, spectrogram last. False when any write or the close
// fails.
vzBool vlfWriteParameterFile(const VlfRecords *records, const char *output);

#endif
