#ifndef QV_AUDIO_IO_REC_H
#define QV_AUDIO_IO_REC_H

// Internal: reaching the audio I/O record and the instance of a handle.

#include "base/qvAudioIo.h"
#include "base/qvPlugin.h"

namespace qv::audio {

// The record of an audio I/O plug-in; null (with the traces "plugin ==
// NULL" and "not I/O plugin" under the caller's name) for anything else.
const qvIoPluginRec *ioRecord(qvPlugin plugin, const char *caller);

// Whether the handle has an instance, made now when it has none.
bool instanceReady(qvPlugin plugin);

// The reading slots (rw first, then input) and the writing slots (output or
// rw) of a handle, or null for other kinds.
const qvInputPluginSlots *inputSlots(qvPlugin plugin);
const qvOutputPluginSlots *outputSlots(qvPlugin plugin);

// Calls a slot of the record with the instance first, or answers the
// fallback when the handle is no I/O plug-in, lacks the slot or gets no
// instance.
template <class Result, class Slot, class... Args>
Result callSlot(qvPlugin plugin, const char *caller, Slot qvIoPluginRec::*slot, Result fallback, Args... args)
{
    const qvIoPluginRec *rec = ioRecord(plugin, caller);
    if (rec == nullptr || rec->*slot == nullptr || !instanceReady(plugin)) return fallback;
    return static_cast<Result>((rec->*slot)(plugin->instance, args...));
}

} // namespace qv::audio

#endif
