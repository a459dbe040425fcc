#ifndef QV_WORKERS_H
#define QV_WORKERS_H

#include "base/qvTypes.h"

// The process's worker pool: threads started once, on the first job that
// needs them, and kept until the process ends. A job is a range of items
// cut into chunks; the calling thread and the workers pull the next chunk
// from a shared counter until none is left, so a hand-over costs one atomic
// step per chunk and never a thread start.
//
// One job runs on the pool at a time. A job started while another runs (from
// another thread, or from inside a job's work) runs on its calling thread
// alone, so jobs never wait for each other.

// The threads that share a job, the calling thread included: the count set
// by qvSetWorkerCount, else the environment variable QV_WORKERS when it is
// a positive number, else the processors the process may run on (its
// affinity mask, held to its control group's CPU quota). At least 1; 1
// means every job runs on the calling thread. A job on n workers uses n - 1
// pool threads beside the calling one; a child made by fork starts with
// none.
long qvGetWorkerCount(void);
// Sets the count (values below 1 return to the default). Takes effect for
// the next job; threads already started stay asleep when not needed.
void qvSetWorkerCount(long count);

// Runs work(begin, end, worker, data) over [0, count) in chunks of `chunk`
// items (the last may be shorter) on at most `workers` threads: worker
// numbers run from 0 (the calling thread) to below the smaller of workers
// and qvGetWorkerCount(), so a caller may give each worker state of its own.
// Each item is worked on exactly once.
//
// progress (may be null) is called on the calling thread only, with the
// number of leading items that are finished, each time that number grows
// (so the last call has count). A false answer stops the job: no further
// chunk starts, the chunks under way end, and the answer is QV_FALSE.
// QV_TRUE when every item was worked on; count <= 0 does nothing. An
// exception out of work (on any thread) or progress stops the job the same
// way and, once the chunks under way have ended, leaves qvRunWork on the
// calling thread (the first one, when several threads threw).
typedef void (*qvWorkFunc)(long begin, long end, long worker, void *data);
typedef qvBool (*qvWorkProgressFunc)(long done, void *data);
qvBool qvRunWork(long count, long chunk, long workers, qvWorkFunc work, qvWorkProgressFunc progress, void *data);

// A chunk size for count items on `workers` threads: about sixteen chunks
// per worker, so that uneven items still balance and the workers that run
// out at the end wait for no more than a sixteenth of a worker's share, but
// at least `minimum` items per chunk so that a hand-over is worth its cost.
long qvWorkChunk(long count, long workers, long minimum);

#endif
