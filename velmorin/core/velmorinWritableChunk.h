#ifndef VELMORIN_WRITABLE_CHUNK_H
#define VELMORIN_WRITABLE_CHUNK_H

// What may be written into a parameter file's chunk. A value that is not a
// finite number never is, nor an F0 track the engines do not take
// (velmorin/core/velmorinChunkValues.h judges both): every program refuses
// the file when it loads it, so the analysis would be lost after a reported
// success. The tool and the
// engine API judge every chunk they write here: the tool all of them before
// it opens the file, the API each as it writes it, spoiling the file it
// refuses; either way a refused chunk leaves no file behind.
#include "velmorin/core/velmorinChunkValues.h"

namespace velmorin {

// Whether chunk `id` may be written with its values (the member of its
// kind, as ChunkValues holds them, with the file's rate for an F0 track;
// nothing is owned). When it may not, the warning
//   "PROGRAM: chunk "ID" holds a value that is not a finite number; the file is not written"
// (or "... holds an F0 above 8000 Hz, half the sampling frequency (frame
// 3: 9000); ...") has been printed.
bool writableChunk(const char *program, const char *id, const ChunkValues &values);

} // namespace velmorin

#endif
