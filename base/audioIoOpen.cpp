/*
 * Opens an audio file or device through a plug-in, and finds the plug-in that suits a file or is
 * the counterpart of another. An open goes through fixed steps on one object: choose, load and
 * instantiate, send the wanted format, apply options, open, then read back what the plug-in
 * settled on. The object owns the handle until success hands it to the caller, so a failure at any
 * step frees it. The searches pass predicates over the plug-ins, linked-in ones first. The public
 * open functions differ in whether they take a callback or option arguments, and in whether the
 * file or the given name picks the plug-in first.
 */
#include <cstring>
#include <utility>

#include "base/audioIoRec.h"
#include "base/pluginState.h"
#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "base/qvOption.h"
#include "base/qvString.h"

using qv::audio::ioRecord;

namespace {

// Null and "" both mean "not given" for names and modes.
bool isEmpty(const char *text)
{
    return text == nullptr || text[0] == '\0';
}

// Looks at the first character alone, so "w" and "wb" are alike. The mode must not be empty, which
// openFilePlugin and openAuto check before an Opening is made.
bool writing(const char *mode)
{
    return mode[0] == 'w';
}

// What a plug-in must be to suit a file at one priority level.
struct Suitable {
    // Must equal the plug-in's priority exactly; xqvFindSuitablePlugin tries the levels one by
    // one.
    int priority;
    int deviceType;
    const char *filename;
    // The first character of the mode: 'r' wants an input plug-in, 'w' an output plug-in, and with
    // another one no plug-in suits.
    char direction;
};

// Predicate for the plug-in search, with data pointing to a Suitable. The priority, device type
// and direction are compared first, so that the plug-in is asked about the file itself only when
// the rest fits.
int suitsFile(qvPlugin plugin, void *data)
{
    const auto *wanted = static_cast<const Suitable *>(data);
    const char *name = qvGetPluginFileName(plugin);
    if (name == nullptr) name = "";
    qvDebug(80, "xqvFindSuitablePlugin", "priority = %d, plugin_name = %s\n", wanted->priority, name);
    if (qvGetPluginPriority(plugin) != wanted->priority || qvGetPluginDeviceType(plugin) != wanted->deviceType)
        return 0;
    qvDebug(80, "xqvFindSuitablePlugin", "mode[0] = %c\n", wanted->direction);
    if (wanted->direction == 'r') {
        if (!qvIsInputPlugin(plugin)) {
            qvDebug(80, "xqvFindSuitablePlugin", "plugin %s is not input plugin\n", name);
            return 0;
        }
        qvDebug(80, "xqvFindSuitablePlugin", "call qvIsSupportedByPlugin for input %s\n", name);
    } else if (wanted->direction == 'w') {
        if (!qvIsOutputPlugin(plugin)) {
            qvDebug(80, "xqvFindSuitablePlugin", "plugin %s is not output plugin\n", name);
            return 0;
        }
        qvDebug(80, "xqvFindSuitablePlugin", "call qvIsSupportedByPlugin for output %s\n", name);
    } else {
        return 0;
    }
    // Only the answer 1 is a claim on the file; other values count as a refusal.
    if (qvIsSupportedByPlugin(plugin, wanted->filename) == 1) {
        qvDebug(80, "xqvFindSuitablePlugin", "found: %s\n", name);
        return 1;
    }
    qvDebug(50, "xqvFindSuitablePlugin", "qvIsSupportedByPlugin failed: %s\n", name);
    return 0;
}

// The partner of a plug-in: same device type and name, other direction.
struct Partner {
    int deviceType;
    const char *name;
    bool wantsOutput;
};

// Predicate for the plug-in search, with data pointing to a Partner. The names must be equal to
// the letter, and a plug-in without a name is nobody's partner.
int isPartner(qvPlugin plugin, void *data)
{
    const auto *wanted = static_cast<const Partner *>(data);
    const char *name = qvGetPluginName(plugin);
    if (qvGetPluginDeviceType(plugin) != wanted->deviceType || name == nullptr || strcmp(name, wanted->name) != 0)
        return 0;
    return (wanted->wantsOutput ? qvIsOutputPlugin(plugin) : qvIsInputPlugin(plugin)) ? 1 : 0;
}

// A copy of the name of the first plug-in that satisfies the predicate:
// among the linked-in records alone (no plug-in file is opened), or in the
// whole numbering.
char *firstSatisfying(bool linkedInOnly, qvPluginPredicateFunc func, void *data)
{
    // Both ways give a copy that the caller frees, or null when no plug-in satisfies the
    // predicate.
    if (linkedInOnly) return qv::plugin::xfirstLinkedIn(func, data);
    int index = 0;
    return xqvSearchSpecificPluginFile(&index, func, data);
}

// One open attempt: the steps share the handle, the name and the code, and
// every failure reports and frees the same way.
class Opening {
  public:
    // Keeps the pointers and copies nothing: mode, data and error must outlive the object. The
    // callback and error may be null.
    Opening(const char *mode, qvAudioOpenCallbackFunc callback, void *data, int *error)
        : mode_(mode), callback_(callback), data_(data), error_(error)
    {
    }
    // Frees the handle on the ways out that did not give it away; a successful open has set
    // plugin_ to null by then.
    ~Opening()
    {
        if (plugin_ != nullptr) qvFreePlugin(plugin_);
        _xqvFree(name_);
    }
    // A copy would free the same handle and name a second time.
    Opening(const Opening &) = delete;
    Opening &operator=(const Opening &) = delete;

    qvPlugin open(const char *plugin_name, const char *filename, int device_type, qvWaveInfo *wave_info,
                  qvSongInfo *song_info, int option_argc, const char *const *option_argv);
    // The plug-in the open chose, or null before a choice.
    const char *name() const { return name_; }

  private:
    // Reports the code to the callback (with the handle when one is given),
    // stores it and gives up.
    qvPlugin fail(int code, bool withHandle)
    {
        // The callback runs while the handle is still alive. The handle is freed with this object
        // afterwards, so the callback must not keep it.
        code_ = code;
        if (callback_ != nullptr) callback_(withHandle ? plugin_ : nullptr, QV_AUDIO_OPEN_FAILED, code, data_);
        return giveUp();
    }
    qvPlugin giveUp()
    {
        // Ends the open without telling the callback; fail comes through here after its report.
        store();
        return nullptr;
    }
    void store() const
    {
        if (error_ != nullptr) *error_ = code_;
    }
    bool choosePlugin(const char *plugin_name, int device_type, const char *filename);
    bool loadPlugin();
    void sendWaveInfo(int device_type, const qvWaveInfo *wave_info);
    void selectFileType(int device_type, const qvWaveInfo *wave_info);
    bool applyOptions(int option_argc, const char *const *option_argv);
    void readBack(qvWaveInfo *wave_info, qvSongInfo *song_info);

    // The caller's string, not a copy.
    const char *mode_;
    qvAudioOpenCallbackFunc callback_;
    void *data_;
    int *error_;
    // Holds the latest refusal while the format is sent, then the answer of qvOpenPlugin, which
    // replaces it.
    int code_ = QV_AUDIO_OPENED;
    // An owned copy, kept after a failure so that openAuto can see which plug-in was tried.
    char *name_ = nullptr;
    // Owned until open returns it. Null after loading means that selectFileType answered "help"
    // and freed it.
    qvPlugin plugin_ = nullptr;
};

bool Opening::choosePlugin(const char *plugin_name, int device_type, const char *filename)
{
    // A given name is taken without asking whether the plug-in suits the file. The null priority
    // makes the search start at level 0.
    name_ = !isEmpty(plugin_name) ? xqvStrClone(plugin_name) : xqvFindSuitablePlugin(device_type, filename, mode_, nullptr);
    return name_ != nullptr;
}

// Leaves the reason in code_ and reports nothing; open does that. A plug-in that loaded but failed
// a later check stays in plugin_ for the destructor.
bool Opening::loadPlugin()
{
    qvDebug(20, "openFilePlugin", "plugin_name = %s\n", name_);
    plugin_ = qvLoadPlugin(name_);
    if (plugin_ == nullptr) {
        qvDebug(30, "openFilePlugin", "can't load plugin: %s\n", name_);
        code_ = QV_AUDIO_PLUGIN_NOT_LOADABLE;
        return false;
    }
    qvDebug(20, "openFilePlugin", "load plugin done\n");
    if (!qvIsPluginInstantiatable(plugin_)) {
        qvDebug(10, "openFilePlugin", "not instantiatable\n");
        code_ = QV_AUDIO_NOT_INSTANTIATABLE;
        return false;
    }
    if (!qvInitPluginInstance(plugin_)) {
        qvDebug(10, "openFilePlugin", "instantiate error\n");
        code_ = QV_AUDIO_INSTANTIATION_FAILED;
        return false;
    }
    return true;
}

// The first two attempts take only a real match of the description or the
// type name; the last two take the plug-in's answer to an empty or unmatched
// name. Ending on those is a refusal for a file device.
void Opening::selectFileType(int device_type, const qvWaveInfo *wave_info)
{
    // "help" in either field lists the types instead of choosing one. Going by number, the list
    // ends at the first null type.
    if (strcmp(wave_info->file_type, "help") == 0 || strcmp(wave_info->file_desc, "help") == 0) {
        FILE *out = qvGetStdout();
        if (out != nullptr) {
            fprintf(out, "Supported file types:\n");
            for (int n = 0; const char *type = qvGetPluginNthFileType(plugin_, n); n++) {
                const char *description = qvGetPluginNthFileDescription(plugin_, n);
                if (description != nullptr) fprintf(out, "  %s (%s)\n", type, description);
                else fprintf(out, "  %s\n", type);
            }
            fflush(out);
        }
        // The exit callbacks free the plug-in host: the handle goes first.
        qvFreePlugin(std::exchange(plugin_, nullptr));
        qvExit(1);
        // Only an exit hook returns here: the type was not chosen.
        code_ = QV_AUDIO_FILE_TYPE_REFUSED;
        // The null handle tells sendWaveInfo and open to stop.
        return;
    }
    int i = 0;
    // Tries the description at i = 0 and 2 and the type name at i = 1 and 3; i stays 4 when the
    // plug-in took none of them.
    for (; i < 4; i++) {
        const char *name = i % 2 == 0 ? wave_info->file_desc : wave_info->file_type;
        qvDebug(100, "openFilePlugin", "in qvSetPluginFileType loop: i = %d, file_type = %s\n", i, name);
        // An empty name stands for type 0, which a plug-in may well accept, so that answer counts
        // only from i = 2 on. With an empty description and the type "wav", i = 0 is passed over
        // even if accepted, and i = 1 ends the loop when "wav" is taken.
        if (qvSetPluginFileType(plugin_, name) == 1 && (i >= 2 || name[0] != '\0')) {
            qvDebug(100, "openFilePlugin", "in qvSetPluginFileType loop: break\n");
            break;
        }
    }
    // Other devices go on with whatever type the plug-in settled on.
    if (i >= 2 && device_type == QV_IO_DEVICE_FILE) code_ = QV_AUDIO_FILE_TYPE_REFUSED;
    qvDebug(80, "openFilePlugin", "after qvSetPluginFileType loop: i = %d, err = %d\n", i, code_);
}

void Opening::sendWaveInfo(int device_type, const qvWaveInfo *wave_info)
{
    // A later refusal overwrites an earlier one.
    if (wave_info->file_type[0] != '\0' || wave_info->file_desc[0] != '\0') {
        // May free the handle, so the check after it must come before any other use of plugin_.
        selectFileType(device_type, wave_info);
        if (plugin_ == nullptr) return;
    }
    // Zero or less means "not given" and is not sent. A refusal is only noted, and the next values
    // are still sent: if both the channel count and the rate are refused, the code ends as
    // QV_AUDIO_SAMP_RATE_REFUSED.
    if (wave_info->num_channel > 0 && qvSetPluginNumChannel(plugin_, wave_info->num_channel) == 0)
        code_ = QV_AUDIO_NUM_CHANNEL_REFUSED;
    if (wave_info->samp_bit > 0 && qvSetPluginSampBit(plugin_, wave_info->samp_bit) == 0)
        code_ = QV_AUDIO_SAMP_BIT_REFUSED;
    if (wave_info->samp_rate > 0.0 && qvSetPluginSampRate(plugin_, wave_info->samp_rate) == 0)
        code_ = QV_AUDIO_SAMP_RATE_REFUSED;
    // The answers for the buffer length and the length are not looked at, so neither can stop an
    // open.
    if (wave_info->buffer_length > 0) qvSetPluginBufferLength(plugin_, wave_info->buffer_length);
    if (wave_info->length > 0 && qvIsOutputPlugin(plugin_)) qvSetPluginLength(plugin_, wave_info->length);
}

// False when the callback cancels the open.
bool Opening::applyOptions(int option_argc, const char *const *option_argv)
{
    qvOptions options = qvGetPluginOptions(plugin_);
    // A plug-in without options goes on, and the callback is not asked, so it cannot cancel here.
    if (options == nullptr) return true;
    // The arguments go in first, so the callback sees their values and has the last word.
    if (option_argc > 0 && option_argv != nullptr) qvSetOptionsFromArgs(option_argc, option_argv, options);
    // Stays 1, which means go on, when there is no callback.
    int answer = 1;
    if (callback_ != nullptr)
        answer = callback_(plugin_, QV_AUDIO_OPEN_OPTIONS, reinterpret_cast<intptr_t>(options), data_);
    // The options go back to the plug-in even when the callback cancels.
    qvSetPluginOptions(plugin_, options);
    return answer != 0;
}

// Replaces the wanted format with what the opened plug-in reports, so the caller sees the values
// in effect.
void Opening::readBack(qvWaveInfo *wave_info, qvSongInfo *song_info)
{
    struct Text {
        char *(*get)(qvPlugin);
        char *field;
        int size;
        const char *failure;
    };
    // The lambdas fix the second argument at 0, which gives the three getters one signature: the
    // plain type name, and the description without its filter.
    const Text texts[] = {
        {[](qvPlugin p) { return xqvGetPluginFileType(p, 0); }, wave_info->file_type, sizeof wave_info->file_type,
         "xqvGetPluginFileType failed\n"},
        {[](qvPlugin p) { return xqvGetPluginFileDescription(p, 0); }, wave_info->file_desc,
         sizeof wave_info->file_desc, "xqvGetPluginFileDescription failed\n"},
        {xqvGetPluginFileFilter, wave_info->file_filter, sizeof wave_info->file_filter,
         "xqvGetPluginFileFilter failed\n"},
    };
    for (const Text &text : texts) {
        char *value = text.get(plugin_);
        if (value == nullptr) {
            qvDebug(50, "openFilePlugin", "%s", text.failure);
            // The field keeps what the caller put there.
            continue;
        }
        qvStrCopy(text.field, text.size, value);
        _xqvFree(value);
    }
    // Shared by the calls below; a getter that answers false leaves its field as the caller set
    // it.
    int number = 0;
    double rate = 0.0;
    if (qvGetPluginBufferLength(plugin_, &number)) wave_info->buffer_length = number;
    if (qvGetPluginSampBit(plugin_, &number)) wave_info->samp_bit = number;
    if (qvGetPluginNumChannel(plugin_, &number)) wave_info->num_channel = number;
    if (qvGetPluginSampRate(plugin_, &rate)) wave_info->samp_rate = rate;
    if (song_info != nullptr) qvGetPluginSongInfo(plugin_, song_info);
    const int64_t length = qvGetPluginLength(plugin_);
    // Lengths below 1 become 0: a plug-in that answers -1 gives 0.
    wave_info->length = length < 1 ? 0 : length;
    qvDebug(20, "openFilePlugin", "length = %ld\n", static_cast<long>(wave_info->length));
}

qvPlugin Opening::open(const char *plugin_name, const char *filename, int device_type, qvWaveInfo *wave_info,
                       qvSongInfo *song_info, int option_argc, const char *const *option_argv)
{
    if (!choosePlugin(plugin_name, device_type, filename)) {
        qvDebug(30, "openFilePlugin", "can't find suitable plugin.\n");
        // When writing, the callback hears that no plug-in was found; when reading, only the
        // stored code tells it.
        if (writing(mode_)) return fail(QV_AUDIO_NO_SUITABLE_PLUGIN, false);
        code_ = QV_AUDIO_NO_SUITABLE_PLUGIN;
        return giveUp();
    }
    // The callback gets no handle here, even if the plug-in was loaded and failed to instantiate.
    if (!loadPlugin()) return fail(code_, false);

    // Without wave_info the song_info is not used either, neither sent nor filled.
    if (wave_info != nullptr) {
        sendWaveInfo(device_type, wave_info);
        if (plugin_ == nullptr) return giveUp();
        if (song_info != nullptr) {
            // Song information is sent only when writing and when its mask marks something as set.
            // Otherwise it is reset here, and readBack fills it after the open.
            if (writing(mode_) && song_info->info_mask != 0) qvSetPluginSongInfo(plugin_, song_info);
            else qvInitSongInfo(song_info);
        }
        // A refused format stops a write. When reading, the refusal is dropped, because
        // qvOpenPlugin's answer overwrites the code below.
        if (writing(mode_) && code_ != QV_AUDIO_OPENED) {
            qvDebug(20, "openFilePlugin", "wrong file information: err = %d\n", code_);
            return fail(code_, true);
        }
    }
    qvDebug(20, "openFilePlugin", "set wave_info done\n");
    // A cancel gives null without a failure report, and the code stays as the steps before left
    // it.
    if (!applyOptions(option_argc, option_argv)) return giveUp();
    qvDebug(20, "openFilePlugin", "update options done\n");

    code_ = qvOpenPlugin(plugin_, filename, mode_);
    qvDebug(20, "openFilePlugin", "open done: err = %d\n", code_);
    // With the handle, so that the callback can still ask the plug-in about the failure.
    if (code_ != QV_AUDIO_OPENED) return fail(code_, true);
    store();
    if (wave_info != nullptr) readBack(wave_info, song_info);
    // Takes the handle out of the object; otherwise the destructor would free what the caller
    // receives.
    return std::exchange(plugin_, nullptr);
}

// Lets the file pick the plug-in first and falls back on the named one, the reverse of
// openFilePlugin, where a given name settles the choice.
qvPlugin openAuto(const char *plugin_name, const char *filename, const char *mode, int device_type,
                  qvWaveInfo *wave_info, qvSongInfo *song_info, qvAudioOpenCallbackFunc callback,
                  void *callback_data, int option_argc, const char *const *option_argv, int *error)
{
    if (isEmpty(mode)) return nullptr;
    int code = QV_AUDIO_OPENED;
    // Lives to the end of the function, since its name is compared below. A handle that failed to
    // open is therefore freed only after the second attempt.
    Opening chosen(mode, callback, callback_data, &code);
    qvPlugin plugin =
        chosen.open(nullptr, filename, device_type, wave_info, song_info, option_argc, option_argv);
    // The named plug-in is the fallback when none claimed the file, or when
    // another one claimed it and failed; when the named one itself failed, a
    // second try would only fail (and report) again.
    const bool namedFailed = chosen.name() != nullptr && !isEmpty(plugin_name) && strcmp(chosen.name(), plugin_name) == 0;
    if (plugin == nullptr && !isEmpty(plugin_name) && !namedFailed) {
        // Stores into the same code, so the caller gets the result of the last attempt.
        plugin = openFilePlugin(plugin_name, filename, mode, device_type, wave_info, song_info, callback,
                                callback_data, option_argc, option_argv, &code);
    }
    if (error != nullptr) *error = code;
    return plugin;
}

} // namespace

qvPlugin openFilePlugin(const char *plugin_name, const char *filename, const char *mode, int device_type,
                        qvWaveInfo *wave_info, qvSongInfo *song_info, qvAudioOpenCallbackFunc callback,
                        void *callback_data, int option_argc, const char *const *option_argv, int *error)
{
    if (isEmpty(mode)) return nullptr;
    // Destroyed on return, which frees the name and, after a failure, the handle.
    Opening opening(mode, callback, callback_data, error);
    return opening.open(plugin_name, filename, device_type, wave_info, song_info, option_argc, option_argv);
}

// Form with a callback and no option arguments: the callback can change the options, cancel the
// open and hear of failures.
qvPlugin qvOpenFilePlugin(const char *plugin_name, const char *filename, const char *mode, int device_type,
                          qvWaveInfo *wave_info, qvSongInfo *song_info, qvAudioOpenCallbackFunc callback,
                          void *callback_data, int *error)
{
    int code = QV_AUDIO_OPENED;
    qvPlugin plugin = openFilePlugin(plugin_name, filename, mode, device_type, wave_info, song_info, callback,
                                     callback_data, 0, nullptr, &code);
    if (error != nullptr) *error = code;
    return plugin;
}

// Form with option arguments and no callback: the result and the error code alone tell of a
// failure.
qvPlugin qvOpenFilePluginArg(const char *plugin_name, const char *filename, const char *mode, int device_type,
                             qvWaveInfo *wave_info, qvSongInfo *song_info, int option_argc,
                             const char *const *option_argv, int *error)
{
    int code = QV_AUDIO_OPENED;
    qvPlugin plugin = openFilePlugin(plugin_name, filename, mode, device_type, wave_info, song_info, nullptr,
                                     nullptr, option_argc, option_argv, &code);
    if (error != nullptr) *error = code;
    return plugin;
}

// As qvOpenFilePluginArg, but plugin_name is only the fallback for a file that no other plug-in
// claims and opens.
qvPlugin qvOpenFilePluginArgAuto(const char *plugin_name, const char *filename, const char *mode, int device_type,
                                 qvWaveInfo *wave_info, qvSongInfo *song_info, int option_argc,
                                 const char *const *option_argv, int *error)
{
    return openAuto(plugin_name, filename, mode, device_type, wave_info, song_info, nullptr, nullptr, option_argc,
                    option_argv, error);
}

// As qvOpenFilePlugin, with the file choosing first. The callback may hear of a failure twice,
// once for the plug-in found and once for the named one.
qvPlugin qvOpenFilePluginAuto(const char *plugin_name, const char *filename, const char *mode, int device_type,
                              qvWaveInfo *wave_info, qvSongInfo *song_info, qvAudioOpenCallbackFunc callback,
                              void *callback_data, int *error)
{
    return openAuto(plugin_name, filename, mode, device_type, wave_info, song_info, callback, callback_data, 0,
                    nullptr, error);
}

// Closes the file and leaves the handle to the caller; qvCloseFilePlugin also frees it.
int qvClosePlugin(qvPlugin plugin)
{
    return qv::audio::callSlot(plugin, "qvClosePlugin", &qvIoPluginRec::close, 0);
}

// The handle is gone after this call, whatever the answer. QV_TRUE needs both a close that
// succeeded and a free that answered 1, so a handle without an instance gives QV_FALSE.
qvBool qvCloseFilePlugin(qvPlugin plugin)
{
    if (plugin == nullptr) return QV_FALSE;
    const qvIoPluginRec *rec = ioRecord(plugin, "qvCloseFilePlugin");
    int closed = 0;
    if (rec != nullptr && rec->close != nullptr && plugin->instance != nullptr) closed = rec->close(plugin->instance);
    // Comes after the close, which needs the instance, and runs even when the close failed.
    const int freed = qvFreePlugin(plugin);
    return closed != 0 && freed == 1 ? QV_TRUE : QV_FALSE;
}

// Asks the plug-ins level by level, from *priority up to 4, and gives a copy of the first name
// that claims the file. The caller frees it. With an empty mode the result is null and *priority
// stays unchanged.
char *xqvFindSuitablePlugin(int device_type, const char *filename, const char *mode, int *priority)
{
    if (isEmpty(mode)) return nullptr;
    qvDebug(100, "xqvFindSuitablePlugin", "device_type = %d, mode = %s\n", device_type, mode);
    // A null pointer, zero or a negative value starts at level 0.
    const int lowest = priority != nullptr && *priority > 0 ? *priority : 0;
    int level = lowest;
    char *found = nullptr;
    // The linked-in plug-ins are asked first, at every level: the plug-in
    // files are opened only for a file none of them claims.
    for (const bool linkedInOnly : {true, false}) {
        // The step to the next level also runs after a hit: found at level 2, the loop ends with
        // level 3, and a caller that passes 3 back goes on from there.
        for (level = lowest; level <= 4 && found == nullptr; level++) {
            Suitable wanted{level, device_type, filename, mode[0]};
            found = firstSatisfying(linkedInOnly, suitsFile, &wanted);
        }
        // Needed for the level as well: a second round would set it back to the lowest before
        // seeing that a name was found.
        if (found != nullptr) break;
    }
    // After the search the level is one past the one that answered (5 for
    // none), so a caller can go on with the next level.
    if (priority != nullptr) *priority = level;
    qvDebug(100, "xqvFindSuitablePlugin", "done: j = %d\n", level - 1);
    return found;
}

char *xqvFindSuitablePluginFile(int device_type, const char *filename, const char *mode)
{
    return xqvFindSuitablePlugin(device_type, filename, mode, nullptr);
}

// For an input plug-in, finds the output plug-in of the same name and device type, and the other
// way round. The result is a copy the caller frees, or null.
char *xqvFindRelatedPluginFile(const char *plugin_name)
{
    if (isEmpty(plugin_name)) return nullptr;
    qvDebug(100, "xqvFindRelatedPluginFile", "plugin_name = %s\n", plugin_name);
    qvPlugin plugin = qvLoadPlugin(plugin_name);
    if (plugin == nullptr) return nullptr;
    const char *name = qvGetPluginName(plugin);
    const bool input = qvIsInputPlugin(plugin) == QV_TRUE;
    const bool output = qvIsOutputPlugin(plugin) == QV_TRUE;
    char *found = nullptr;
    if ((input || output) && name != nullptr) {
        // The last field asks for the opposite direction: an input plug-in wants an output. One
        // that is both counts as input here.
        Partner wanted{qvGetPluginDeviceType(plugin), name, input};
        found = firstSatisfying(true, isPartner, &wanted);
        // The whole numbering is searched only when no linked-in plug-in is the partner.
        if (found == nullptr) found = firstSatisfying(false, isPartner, &wanted);
        if (found != nullptr) qvDebug(80, "xqvFindRelatedPluginFile", "o_plugin_name = %s\n", found);
    }
    // Only after both searches, because wanted.name was obtained from this plug-in.
    qvFreePlugin(plugin);
    qvDebug(100, "xqvFindRelatedPluginFile", "done\n");
    return found;
}
