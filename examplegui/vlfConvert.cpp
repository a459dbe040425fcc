/*
 * Reads an audio file into the caller's engine record, computes source information and then the
 * spectrogram, and writes both as chunks of a parameter file. For benchmarks the computation can
 * be repeated, with a callback after each counted pass. The first step that fails ends the
 * conversion, and the result tells which step it was.
 */
#include "examplegui/vlfConvert.h"

#include <string>

#include "base/qvDebug.h"
#include "examplegui/vlfPrintCapture.h"

namespace {

// The spectrogram takes the source record as input, so it comes second and is skipped when the
// source computation fails.
vzBool computeOnce(const VlfRecords *r)
{
    return velmorinSourceCompute(r->engine, r->source, nullptr, 0) &&
           velmorinSpecgramCompute(r->engine, r->source, r->specgram, nullptr, 0);
}

// Chunk names fill four characters, so the short ones are padded with blanks: with only the
// periodicity level supported the list is "F0  PRLVAP  SPEC". The writes below must keep the same
// conditions and order as the list.
vzBool writeChunks(VelmorinFile *file, const VlfRecords *r)
{
    const bool unvoiced = velmorinSourceIsUnvoicedF0Supported(r->source);
    const bool level = velmorinSourceIsPeriodicityLevelSupported(r->source);
    const bool candidates = velmorinSourceIsF0CandidatesSupported(r->source);
    std::string list = "F0  ";
    if (unvoiced) list += "UVF0";
    if (level) list += "PRLV";
    if (candidates) list += "F0CN";
    list += "AP  SPEC";
    return velmorinVlfSetChunkList(file, list.c_str()) && velmorinVlfWriteHeader(file, r->engine) &&
           velmorinVlfWriteF0Chunk(file, r->source) &&
           (!unvoiced || velmorinVlfWriteUnvoicedF0Chunk(file, r->source)) &&
           (!level || velmorinVlfWritePeriodicityLevelChunk(file, r->source)) &&
           (!candidates || velmorinVlfWriteF0CandidatesChunk(file, r->source)) &&
           velmorinVlfWriteAperiodicityChunk(file, r->source) && velmorinVlfWriteSpecgramChunk(file, r->specgram);
}

} // namespace

vzBool vlfWriteParameterFile(const VlfRecords *records, const char *output)
{
    VelmorinFile *file = velmorinVlfOpen(output, "w");
    if (file == nullptr) return 0;
    qvDebug(10, "vlfWriteParameterFile", "Output file: %s\n", output);
    // The result is kept rather than returned at once, so the file is closed even after a chunk
    // failed.
    const vzBool written = writeChunks(file, records);
    // A full disk may show only at the close.
    const vzBool closed = velmorinVlfClose(file);
    return written && closed;
}

VlfConvertResult vlfConvertFile(const VlfRecords *records, const char *input, const char *output,
                                const VlfConvertStep *step, std::string *readFailure)
{
    if (readFailure != nullptr) readFailure->clear();
    {
        VlfPrintCapture printed;
        if (!velmorinReadAudioFile(records->engine, input, nullptr)) {
            if (readFailure != nullptr) *readFailure = printed.text();
            return vlfConvertReadFailed;
        }
    }
    long length = 0;
    velmorinGetAudioData(records->engine, &length);
    const double rate = velmorinGetSamplingFrequency(records->engine);
    // A length of 96000 at 48000 Hz gives 2 seconds; a rate of zero gives 0 instead of a division
    // by zero.
    const double seconds = rate > 0.0 ? static_cast<double>(length) / rate : 0.0;

    const int repeat = step->repeat > 1 ? step->repeat : 1;
    // The flag belongs to the caller and outlasts this call. With repeat 5 the first file is
    // computed six times and later ones five times.
    if (repeat >= 2 && !*step->warmedUp) {
        if (!computeOnce(records)) return vlfConvertComputeFailed;
    }
    *step->warmedUp = 1;
    for (int i = 1; i <= repeat; i++) {
        if (!computeOnce(records)) return vlfConvertComputeFailed;
        if (step->computed != nullptr) step->computed(step->data, i, seconds);
    }
    if (output != nullptr && !vlfWriteParameterFile(records, output)) return vlfConvertWriteFailed;
    return vlfConverted;
}
