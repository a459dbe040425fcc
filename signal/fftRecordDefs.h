#ifndef QV_FFT_RECORD_DEFS_H
#define QV_FFT_RECORD_DEFS_H

// The inside of an FFT record, shared by the signal library's sources.

#include <memory>
#include <string>
#include <vector>

#include "base/qvPlugin.h"
#include "signal/fftKernel.h"
#include "signal/fftPluginRec.h"
#include "signal/fftRecord.h"

namespace qvfft {

// Makes the records that blocks 1 .. batch - 1 of a call transform with
// when the record's plug-in takes one block a call: a handle each, as a
// handle serves one thread at a time. 0, or -1 when one could not be made
// (what was made is then released by freeBlockRecords).
int makeBlockRecords(qvFFTRec *rec);
// Releases them (none is fine).
void freeBlockRecords(qvFFTRec *rec);

// The FFT entries of the record's plug-in, or null for the internal FFT.
const qvFFTPluginRec *pluginEntries(const qvFFTRec *rec);
// The name of the default FFT plug-in; empty for the internal FFT.
std::string defaultPluginName();

} // namespace qvfft

struct qvFFTRec {
    int order = 0;
    int batch = 1;
    int fftl = 1;
    int precision = 0;
    int support_batch = 0;
    int internal = 0;
    qvPlugin plugin = nullptr; // null for the internal FFT
    void *handle = nullptr;    // the plug-in's FFT handle
    bool ownsPlugin = false;   // loaded for the record under the default name
    // The internal FFT's tables for the current order.
    qvfft::OwnedTables tables;

    // Blocks 1 .. batch - 1 on a plug-in that takes one block a call: the
    // records they are transformed with, block j on blockRecords[j - 1].
    // The internal FFT transforms every block with the record's own tables.
    std::vector<qvFFTRec *> blockRecords;
};

#endif
