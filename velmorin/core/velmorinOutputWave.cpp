// The one rule for the output plug-in of a synthesised wave.
#include "velmorin/core/velmorinOutputWave.h"

#include <filesystem>
#include <memory>

#include "base/qvAudioIo.h"
#include "base/qvMemory.h"
#include "base/qvPlugin.h"
#include "base/qvString.h"

namespace {

// The name's suffix (".mp3"), or an empty text.
std::string suffixOf(const char *path)
{
    return std::filesystem::path(path).extension().string();
}

// Why the plug-in named cannot write audio, or an empty text.
std::string unusableWriter(const char *name)
{
    qvPlugin plugin = qvLoadPlugin(name);
    if (plugin == nullptr) return std::string("no output plug-in named ") + name;
    const bool writes = qvIsOutputPlugin(plugin) || qvIsRwPlugin(plugin);
    qvFreePlugin(plugin);
    return writes ? "" : std::string(name) + " is not an output plug-in";
}

// The output plug-in that claims the file by its type, or an empty text.
std::string claimingWriter(const char *path)
{
    const std::unique_ptr<char, void (*)(void *)> found(xqvFindSuitablePlugin(QV_IO_DEVICE_FILE, path, "w", nullptr),
                                                        _xqvFree);
    return found != nullptr ? found.get() : "";
}

} // namespace

bool velmorin::otherAudioSuffix(const char *path)
{
    static const char *const suffixes[] = {".aac",  ".aif", ".aifc", ".aiff", ".amr", ".au",  ".caf",
                                           ".flac", ".m4a", ".mp2",  ".mp3",  ".oga", ".ogg", ".opus",
                                           ".raw",  ".snd", ".w64",  ".wma",  ".wv"};
    const std::string suffix = suffixOf(path);
    for (const char *other : suffixes) {
        if (qvStrCaseCmp(suffix.c_str(), other) == 0) return true;
    }
    return false;
}

std::string velmorin::outputPluginFor(const char *path, const char *named, std::string *why)
{
    std::string reason, chosen;
    if (named != nullptr && named[0] != '\0') {
        reason = unusableWriter(named);
        if (reason.empty()) chosen = named;
    } else {
        chosen = claimingWriter(path);
        if (chosen.empty() && !otherAudioSuffix(path)) chosen = wavWriter;
        if (chosen.empty()) reason = "no output plug-in writes " + suffixOf(path) + " files; name one, e.g. " + wavWriter;
    }
    if (why != nullptr) *why = reason;
    return chosen;
}
