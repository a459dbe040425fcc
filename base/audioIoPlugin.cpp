/*
 * Answers which kind of plug-in a handle holds and forwards audio I/O requests to the function
 * slots of its record. A typical request passes a kind check, then a null check on the slot, then
 * instanceReady, and only then reaches the plug-in with plugin->instance as first argument. The
 * type test comes before the cast of the record, because the cast itself checks nothing. The state
 * the calls share is plugin->instance, requested on demand by the first call that needs it.
 * Refusals come back as a fallback value, so a wrong kind, a missing slot and a failed instance
 * usually look alike to the caller.
 */
#include "base/audioIoRec.h"
#include "base/qvDebug.h"
#include "base/qvPath.h"

using qv::audio::callSlot;
using qv::audio::instanceReady;
using qv::audio::ioRecord;

namespace {

// Accepts a null handle or a handle without a record and answers false, so the kind tests built on
// it need no null check of their own.
bool isKind(qvPlugin plugin, const char *type)
{
    return plugin != nullptr && plugin->rec != nullptr && qvEqPluginType(plugin, type) == QV_TRUE;
}

// Unchecked cast: call it only after isKind or isIo has accepted the handle, which also proves
// that plugin and plugin->rec are not null.
const qvIoPluginRec *recordOf(qvPlugin plugin)
{
    return reinterpret_cast<const qvIoPluginRec *>(plugin->rec);
}

bool isIo(qvPlugin plugin)
{
    return isKind(plugin, QV_INPUT_PLUGIN_TYPE) || isKind(plugin, QV_OUTPUT_PLUGIN_TYPE) ||
           isKind(plugin, QV_RW_PLUGIN_TYPE);
}

// Output-only accessors ask their kind without traces.
template <class Result, class Slot, class... Args>
Result callOutputSlot(qvPlugin plugin, Slot qvOutputPluginSlots::*slot, Result fallback, Args... args)
{
    const qvOutputPluginSlots *slots = qv::audio::outputSlots(plugin);
    // The slot is tested before the instance, so a plug-in that lacks the function is not given an
    // instance just to be refused.
    if (slots == nullptr || slots->*slot == nullptr || !instanceReady(plugin)) return fallback;
    return static_cast<Result>((slots->*slot)(plugin->instance, args...));
}

} // namespace

namespace qv::audio {

const qvIoPluginRec *ioRecord(qvPlugin plugin, const char *caller)
{
    // isIo would refuse a null handle too; the separate test lets the trace tell the two cases
    // apart.
    if (plugin == nullptr) {
        qvDebug(100, caller, "plugin == NULL\n");
        return nullptr;
    }
    if (!isIo(plugin)) {
        qvDebug(80, caller, "not I/O plugin\n");
        return nullptr;
    }
    return recordOf(plugin);
}

// Reads the handle without a null check, so a kind check must come first. An existing instance is
// kept, and qvInitPluginInstance runs only when there is none.
bool instanceReady(qvPlugin plugin)
{
    return plugin->instance != nullptr || qvInitPluginInstance(plugin) == QV_TRUE;
}

const qvInputPluginSlots *inputSlots(qvPlugin plugin)
{
    if (qvIsRwPlugin(plugin)) return &recordOf(plugin)->kind.rw.input;
    if (qvIsInputPlugin(plugin)) return &recordOf(plugin)->kind.input;
    return nullptr;
}

// The rw test has to stay first: qvIsOutputPlugin also accepts rw handles, so in the other order
// an rw plug-in would get kind.output instead of kind.rw.output.
const qvOutputPluginSlots *outputSlots(qvPlugin plugin)
{
    if (qvIsRwPlugin(plugin)) return &recordOf(plugin)->kind.rw.output;
    if (qvIsOutputPlugin(plugin)) return &recordOf(plugin)->kind.output;
    return nullptr;
}

} // namespace qv::audio

qvBool qvIsIoPlugin(qvPlugin plugin)
{
    return ioRecord(plugin, "qvIsIoPlugin") != nullptr ? QV_TRUE : QV_FALSE;
}

// True for the input type alone. An rw handle gives QV_FALSE here, although inputSlots still finds
// its reading slots.
qvBool qvIsInputPlugin(qvPlugin plugin)
{
    if (!isKind(plugin, QV_INPUT_PLUGIN_TYPE)) return QV_FALSE;
    qvDebug(80, "qvIsInputPlugin", "QV_TRUE\n");
    return QV_TRUE;
}

// Counts rw handles as output plug-ins, unlike qvIsInputPlugin, which leaves them out.
qvBool qvIsOutputPlugin(qvPlugin plugin)
{
    if (!isKind(plugin, QV_OUTPUT_PLUGIN_TYPE) && !isKind(plugin, QV_RW_PLUGIN_TYPE)) return QV_FALSE;
    qvDebug(100, "qvIsOutputPlugin", "QV_TRUE\n");
    return QV_TRUE;
}

qvBool qvIsRwPlugin(qvPlugin plugin)
{
    return isKind(plugin, QV_RW_PLUGIN_TYPE) ? QV_TRUE : QV_FALSE;
}

qvBool qvIsAudioDriverPlugin(qvPlugin plugin)
{
    // The kind test runs first because device_type may be read only from a record known to be of
    // the I/O layout.
    if (!isKind(plugin, QV_RW_PLUGIN_TYPE) || recordOf(plugin)->device_type != QV_IO_DEVICE_AUDIO_DRIVER)
        return QV_FALSE;
    qvDebug(80, "qvIsAudioDriverPlugin", "QV_TRUE\n");
    return QV_TRUE;
}

int qvGetPluginDeviceType(qvPlugin plugin)
{
    const qvIoPluginRec *rec = ioRecord(plugin, "qvGetPluginDeviceType");
    if (rec == nullptr) return -1;
    qvDebug(20, "qvGetPluginDeviceType", "device type = %d\n", rec->device_type);
    return rec->device_type;
}

// A null info is refused before the handle is looked at, so this case leaves no ioRecord trace and
// makes no instance.
qvBool qvSetPluginSongInfo(qvPlugin plugin, const qvSongInfo *info)
{
    if (info == nullptr) return QV_FALSE;
    return callSlot(plugin, "qvSetPluginSongInfo", &qvIoPluginRec::set_song_info, 0, info);
}

qvBool qvGetPluginSongInfo(qvPlugin plugin, qvSongInfo *info)
{
    if (info == nullptr) return QV_FALSE;
    return callSlot(plugin, "qvGetPluginSongInfo", &qvIoPluginRec::get_song_info, 0, info);
}

qvBool qvGetPluginSongInfoMask(qvPlugin plugin, int *mask)
{
    const qvIoPluginRec *rec = ioRecord(plugin, "qvGetPluginSongInfoMask");
    if (rec == nullptr || mask == nullptr) return QV_FALSE;
    int asked = 0;
    // The plug-in's own answer wins over the record's song_info_mask, but only when it returns
    // exactly 1. Without a get_other_info slot or an instance the query gives 0 and the record's
    // field is used, so an I/O handle with a non-null mask still gets QV_TRUE.
    if (qvGetPluginOtherInfo(plugin, "song_info_mask", &asked) == 1) {
        *mask = asked;
        qvDebug(50, "qvGetPluginSongInfoMask", "get mask from other info: mask = %d\n", *mask);
    } else {
        *mask = rec->song_info_mask;
        qvDebug(50, "qvGetPluginSongInfoMask", "mask = %d\n", *mask);
    }
    return QV_TRUE;
}

// The type of the fallback sets the result type of callSlot: intptr_t{0} keeps the full width,
// while a plain 0 would cast the answer to int.
intptr_t qvPluginAuxQuery1(qvPlugin plugin)
{
    return callSlot(plugin, "qvPluginAuxQuery1", &qvIoPluginRec::aux_query_1, intptr_t{0});
}

// Falls back to -1 where qvPluginAuxQuery1 falls back to 0; keep the difference when touching
// either.
intptr_t qvPluginAuxQuery2(qvPlugin plugin)
{
    return callSlot(plugin, "qvPluginAuxQuery2", &qvIoPluginRec::aux_query_2, intptr_t{-1});
}

intptr_t qvPluginAuxQuery3(qvPlugin plugin)
{
    return callSlot(plugin, "qvPluginAuxQuery3", &qvIoPluginRec::aux_query_3, intptr_t{-1});
}

int qvGetPluginNumDevice(qvPlugin plugin, void *pointer)
{
    if (pointer == nullptr) return 0;
    const qvIoPluginRec *rec = ioRecord(plugin, "qvGetPluginNumDevice");
    // Same checks in the same order as callSlot, written out so that the trace below appears only
    // when the slot is really called.
    if (rec == nullptr || rec->get_num_device == nullptr || !instanceReady(plugin)) return 0;
    qvDebug(20, "qvGetPluginNumDevice", "call get_num_device\n");
    return rec->get_num_device(plugin->instance, pointer);
}

intptr_t qvPluginAuxUint1(qvPlugin plugin, unsigned int value)
{
    return callSlot(plugin, "qvPluginAuxUint1", &qvIoPluginRec::aux_uint_1, intptr_t{0}, value);
}

intptr_t qvPluginAuxUint2(qvPlugin plugin, unsigned int value)
{
    return callSlot(plugin, "qvPluginAuxUint2", &qvIoPluginRec::aux_uint_2, intptr_t{0}, value);
}

int qvSetPluginBufferLength(qvPlugin plugin, int samples)
{
    return callSlot(plugin, "qvSetPluginBufferLength", &qvIoPluginRec::set_buffer_length, 0, samples);
}

int qvGetPluginBufferLength(qvPlugin plugin, int *samples)
{
    if (samples == nullptr) return 0;
    return callSlot(plugin, "qvGetPluginBufferLength", &qvIoPluginRec::get_buffer_length, 0, samples);
}

int qvPluginAuxPairSet(qvPlugin plugin, int selector, int value)
{
    return callSlot(plugin, "qvPluginAuxPairSet", &qvIoPluginRec::aux_pair_set, 0, selector, value);
}

int qvPluginAuxPairGet(qvPlugin plugin, int selector, int *value)
{
    if (value == nullptr) return 0;
    return callSlot(plugin, "qvPluginAuxPairGet", &qvIoPluginRec::aux_pair_get, 0, selector, value);
}

// Sends selector 0 first and selector 1 only if that succeeded. When the second call fails, value0
// has already been handed over and is not taken back.
qvBool qvPluginAuxSetPair(qvPlugin plugin, int value0, int value1)
{
    if (qvPluginAuxPairSet(plugin, 0, value0) == 0) return QV_FALSE;
    return qvPluginAuxPairSet(plugin, 1, value1) != 0 ? QV_TRUE : QV_FALSE;
}

// Either pointer may be null to skip that half, but not both. If selector 1 fails after selector 0
// succeeded, the result is QV_FALSE even though the first query was answered.
qvBool qvPluginAuxGetPair(qvPlugin plugin, int *value0, int *value1)
{
    if (value0 == nullptr && value1 == nullptr) return QV_FALSE;
    if (value0 != nullptr && qvPluginAuxPairGet(plugin, 0, value0) == 0) return QV_FALSE;
    if (value1 != nullptr && qvPluginAuxPairGet(plugin, 1, value1) == 0) return QV_FALSE;
    return QV_TRUE;
}

int qvSetPluginSampBit(qvPlugin plugin, int samp_bit)
{
    return callSlot(plugin, "qvSetPluginSampBit", &qvIoPluginRec::set_samp_bit, 0, samp_bit);
}

int qvGetPluginSampBit(qvPlugin plugin, int *samp_bit)
{
    if (samp_bit == nullptr) return 0;
    return callSlot(plugin, "qvGetPluginSampBit", &qvIoPluginRec::get_samp_bit, 0, samp_bit);
}

int qvSetPluginNumChannel(qvPlugin plugin, int num_channel)
{
    return callSlot(plugin, "qvSetPluginNumChannel", &qvIoPluginRec::set_num_channel, 0, num_channel);
}

int qvGetPluginNumChannel(qvPlugin plugin, int *num_channel)
{
    if (num_channel == nullptr) return 0;
    return callSlot(plugin, "qvGetPluginNumChannel", &qvIoPluginRec::get_num_channel, 0, num_channel);
}

int qvSetPluginSampRate(qvPlugin plugin, double samp_rate)
{
    return callSlot(plugin, "qvSetPluginSampRate", &qvIoPluginRec::set_samp_rate, 0, samp_rate);
}

int qvGetPluginSampRate(qvPlugin plugin, double *samp_rate)
{
    if (samp_rate == nullptr) return 0;
    return callSlot(plugin, "qvGetPluginSampRate", &qvIoPluginRec::get_samp_rate, 0, samp_rate);
}

int qvSetPluginOtherInfo(qvPlugin plugin, const char *key, void *value)
{
    if (key == nullptr || value == nullptr) return 0;
    return callSlot(plugin, "qvSetPluginOtherInfo", &qvIoPluginRec::set_other_info, 0, key, value);
}

// The key decides what value must point to: "song_info_mask", for example, is asked with an int.
int qvGetPluginOtherInfo(qvPlugin plugin, const char *key, void *value)
{
    if (key == nullptr || value == nullptr) return 0;
    return callSlot(plugin, "qvGetPluginOtherInfo", &qvIoPluginRec::get_other_info, 0, key, value);
}

int qvOpenPlugin(qvPlugin plugin, const char *filename, const char *mode)
{
    const qvIoPluginRec *rec = ioRecord(plugin, "qvOpenPlugin");
    if (rec == nullptr) {
        qvDebug(20, "qvOpenPlugin", "error: not I/O plugin\n");
        return -1;
    }
    if (rec->open == nullptr) {
        qvDebug(20, "qvOpenPlugin", "error: cannot fine open function\n");
        return -1;
    }
    // A failed instance gives 0, while a wrong kind or a missing open slot gives -1, so a test for
    // negative results alone does not catch this case.
    if (!instanceReady(plugin)) return 0;
    // A null filename is replaced for the trace only; open receives the pointer as it came.
    qvDebug(80, "qvOpenPlugin", "filename = %s\n", filename != nullptr ? filename : "");
    return rec->open(plugin->instance, filename, mode);
}

intptr_t qvPluginAuxCall1(qvPlugin plugin)
{
    return callSlot(plugin, "qvPluginAuxCall1", &qvIoPluginRec::aux_call_1, intptr_t{0});
}

intptr_t qvPluginAuxCall2(qvPlugin plugin)
{
    return callSlot(plugin, "qvPluginAuxCall2", &qvIoPluginRec::aux_call_2, intptr_t{0});
}

intptr_t qvPluginAuxCall3(qvPlugin plugin)
{
    return callSlot(plugin, "qvPluginAuxCall3", &qvIoPluginRec::aux_call_3, intptr_t{0});
}

// Works for output and rw handles; an input plug-in gets 0, the same as a missing slot.
int qvSetPluginLength(qvPlugin plugin, int64_t length)
{
    return callOutputSlot(plugin, &qvOutputPluginSlots::set_length, 0, length);
}

intptr_t qvPluginAuxOutputCall(qvPlugin plugin)
{
    return callOutputSlot(plugin, &qvOutputPluginSlots::aux_output_call, intptr_t{0});
}

int qvIsSupportedByPlugin(qvPlugin plugin, const char *filename)
{
    const qvIoPluginRec *rec = ioRecord(plugin, "qvIsSupportedByPlugin");
    if (rec == nullptr || filename == nullptr || rec->is_supported == nullptr) return 0;
    // The slot takes no instance, so a plug-in can be asked about a file without creating one.
    return rec->is_supported(filename);
}

// Hands over only what qvGetSuffix returns; if that is null, the check in qvIsSupportedByPlugin
// turns it into 0.
int qvIsSuffixSupportedByPlugin(qvPlugin plugin, const char *filename)
{
    return qvIsSupportedByPlugin(plugin, qvGetSuffix(filename));
}
