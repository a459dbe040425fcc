/*
 * Connects FFT records to plug-in libraries: it loads and checks plug-ins, keeps the process-wide
 * default and forwards a record's calls to the plug-in's function table. A call goes from the
 * record through pluginEntries, which answers null for the internal FFT, to an entry that receives
 * the plug-in's instance and the record's handle. qvInitFFT_Plugin makes the instance if needed
 * and then the handle, so it has to succeed before the transform calls can work. The default is
 * shared as a name, not as a loaded plug-in.
 */
#include "signal/fftPlugin.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

#include "base/qvDebug.h"
#include "signal/fftRecordDefs.h"

namespace {

constexpr size_t maxNameLength = 255;

// Guards defaultName while it is read or changed; it is not held while a plug-in loads.
std::mutex defaultNameMutex;
std::string defaultName;

int isFFTPredicate(qvPlugin plugin, void *)
{
    return qvIsFFTPlugin(plugin);
}

// The null test stands first because the tests after it read the name.
bool selectsInternal(const char *name)
{
    return name == nullptr || name[0] == '\0' || strcasecmp(name, "none") == 0 || strcasecmp(name, "default") == 0;
}

// The record's plug-in entries with an instance, or null.
const qvFFTPluginRec *entriesWithInstance(const qvFFTRec *rec)
{
    // pluginEntries answers non-null only when rec->plugin is set, so the instance is read only
    // where there is a plug-in.
    const qvFFTPluginRec *entries = qvfft::pluginEntries(rec);
    return entries != nullptr && rec->plugin->instance != nullptr ? entries : nullptr;
}

// Calls a transform entry with the record's instance and handle; 0 when the
// record has no plug-in instance or the plug-in no such entry.
template <class Entry, class... Args>
int callEntry(qvFFTRec *rec, Entry qvFFTPluginRec::*entry, Args... args)
{
    // The entry is a pointer to member, so one helper serves entries of different signatures; the
    // table must be known to exist before the entry is looked up in it.
    const qvFFTPluginRec *entries = entriesWithInstance(rec);
    if (entries == nullptr || entries->*entry == nullptr) return 0;
    return (entries->*entry)(rec->plugin->instance, rec->handle, args...);
}

// Keeps an existing instance, so a plug-in from qvLoadFFTPlugin is not instantiated a second time.
bool ensureInstance(qvFFTRec *rec)
{
    return rec->plugin->instance != nullptr || qvInitPluginInstance(rec->plugin) == 1;
}

} // namespace

namespace qvfft {

const qvFFTPluginRec *pluginEntries(const qvFFTRec *rec)
{
    if (rec == nullptr || rec->plugin == nullptr || rec->plugin->rec == nullptr) return nullptr;
    // The cast relies on the general plug-in record being the first member of qvFFTPluginRec. The
    // type is not tested here, so the plug-in must already be an FFT one.
    return reinterpret_cast<const qvFFTPluginRec *>(rec->plugin->rec);
}

std::string defaultPluginName()
{
    // The copy is made under the lock, so a later change of the default cannot alter the caller's
    // string.
    std::lock_guard lock(defaultNameMutex);
    return defaultName;
}

} // namespace qvfft

int qvSetDefaultFFTPlugin(const char *name)
{
    if (selectsInternal(name)) {
        std::lock_guard lock(defaultNameMutex);
        defaultName.clear();
        qvDebug(50, "qvSetDefaultFFTPlugin", "internal FFT\n");
        return 1;
    }
    // A trial load: the plug-in is released again below and only its name stays.
    qvPlugin plugin = qvLoadFFTPlugin(name);
    if (plugin == nullptr) return 0;
    {
        std::lock_guard lock(defaultNameMutex);
        defaultName.assign(name, std::min(strlen(name), maxNameLength));
    }
    qvFreeFFTPlugin(plugin);
    qvDebug(50, "qvSetDefaultFFTPlugin", "default FFT plug-in: %s\n", name);
    return 1;
}

qvPlugin qvLoadFFTPlugin(const char *name)
{
    qvPlugin plugin = qvLoadPlugin(name);
    if (plugin == nullptr) {
        qvDebug(10, "qvLoadFFTPlugin", "cannot load plug-in: %s\n", name != nullptr ? name : "(null)");
        return nullptr;
    }
    // The type is tested first, so a plug-in of another kind is not instantiated.
    if (qvIsFFTPlugin(plugin) == 1 && qvInitPluginInstance(plugin) == 1) {
        qvDebug(50, "qvLoadFFTPlugin", "loaded: %s\n", name);
        return plugin;
    }
    qvDebug(10, "qvLoadFFTPlugin", "not a usable FFT plug-in: %s\n", name);
    // No instance was made on this path, so the plug-in alone is released.
    qvFreePlugin(plugin);
    return nullptr;
}

int qvIsFFTPlugin(qvPlugin plugin)
{
    return plugin != nullptr && qvEqPluginType(plugin, QV_FFT_PLUGIN_TYPE) ? 1 : 0;
}

int qvGetNumFFTPlugin(void)
{
    return qvGetNumSpecificPlugin(isFFTPredicate, nullptr);
}

int qvFreeFFTPlugin(qvPlugin plugin)
{
    if (plugin == nullptr) return 0;
    // The instance goes before the plug-in it belongs to.
    qvFreePluginInstance(plugin);
    return qvFreePlugin(plugin);
}

char *xqvSearchFFTPlugin(int *index)
{
    return xqvSearchSpecificPluginFile(index, isFFTPredicate, nullptr);
}

int qvInitFFT_Plugin(qvFFTRec *rec)
{
    qvDebug(80, "qvInitFFT_Plugin", "order = %d, batch = %d\n", rec != nullptr ? rec->order : 0,
            rec != nullptr ? rec->batch : 0);
    const qvFFTPluginRec *entries = qvfft::pluginEntries(rec);
    // ensureInstance stands last, so no instance is made for a plug-in without an init entry.
    if (entries == nullptr || entries->init_fft == nullptr || !ensureInstance(rec)) return 0;
    rec->handle = entries->init_fft(rec->plugin->instance, rec->order, rec->batch, rec->precision);
    return rec->handle != nullptr ? 1 : 0;
}

int qvFreeFFT_Plugin(qvFFTRec *rec)
{
    qvDebug(80, "qvFreeFFT_Plugin", "\n");
    const qvFFTPluginRec *entries = entriesWithInstance(rec);
    if (entries == nullptr || entries->free_fft == nullptr || rec->handle == nullptr) return 0;
    const int result = entries->free_fft(rec->plugin->instance, rec->handle);
    // Cleared so that a second call answers 0 instead of freeing the handle twice.
    rec->handle = nullptr;
    return result;
}

// The new order is read from rec->order, so the caller sets it first and puts it back when this
// fails.
int qvResetFFT_Plugin(qvFFTRec *rec)
{
    qvDebug(80, "qvResetFFT_Plugin", "order = %d\n", rec != nullptr ? rec->order : 0);
    const qvFFTPluginRec *entries = entriesWithInstance(rec);
    if (entries == nullptr) return 0;
    if (entries->reset_fft != nullptr) return entries->reset_fft(rec->plugin->instance, rec->handle, rec->order);
    // Without a reset entry a new handle replaces the old one, which is kept
    // when the new one cannot be made.
    if (entries->init_fft == nullptr) return 0;
    void *handle = entries->init_fft(rec->plugin->instance, rec->order, rec->batch, rec->precision);
    if (handle == nullptr) return 0;
    if (entries->free_fft != nullptr && rec->handle != nullptr) entries->free_fft(rec->plugin->instance, rec->handle);
    rec->handle = handle;
    return 1;
}

int qvExecFFT_Plugin(qvFFTRec *rec, double re[], double im[], int inverse)
{
    // This call and the five below differ in the entry they name. Data is not converted, so a
    // plug-in lacking the entry for one precision gives 0 even if it has the other.
    return callEntry(rec, &qvFFTPluginRec::exec_fft, re, im, inverse);
}

int qvExecFFTF_Plugin(qvFFTRec *rec, float re[], float im[], int inverse)
{
    return callEntry(rec, &qvFFTPluginRec::exec_fft_float, re, im, inverse);
}

int qvExecRealFFT_Plugin(qvFFTRec *rec, double x[], int inverse)
{
    return callEntry(rec, &qvFFTPluginRec::exec_rfft, x, inverse);
}

int qvExecRealFFTF_Plugin(qvFFTRec *rec, float x[], int inverse)
{
    return callEntry(rec, &qvFFTPluginRec::exec_rfft_float, x, inverse);
}

int qvExecFFTPower_Plugin(qvFFTRec *rec, double x[], double p)
{
    return callEntry(rec, &qvFFTPluginRec::exec_power, x, p);
}

int qvExecFFTPowerF_Plugin(qvFFTRec *rec, float x[], float p)
{
    return callEntry(rec, &qvFFTPluginRec::exec_power_float, x, p);
}
