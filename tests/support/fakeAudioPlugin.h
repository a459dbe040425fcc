/*
 * Builds audio plug-in records whose slots answer from a plain settings struct, so a test can
 * steer the host and then read back what the host asked for. Each Plugin<Id> has its own static
 * settings, record and option table. registerRecord copies the record's fields out of the settings
 * and lists the record, so those fields must be set before it runs; the slots read the behaviour
 * fields at each call. The slots called with an instance reach the settings through the pointer
 * that initInstance stored, so instances of one Id share the sample format, the file bytes and the
 * read position.
 */
#ifndef QV_TESTS_FAKE_AUDIO_PLUGIN_H
#define QV_TESTS_FAKE_AUDIO_PLUGIN_H

// Audio I/O plug-ins for the host's tests, linked in and registered by name.
// Each slot follows the plug-in's settings, which a test changes freely; the
// "file" is a byte buffer in memory.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/qvFile.h"
#include "base/qvOption.h"
#include "base/qvPlugin.h"

// Holds both the answers a test prescribes and the traces the slots leave, such as songSent,
// openedName, closes and writeCounts. No slot resets a trace, so a test that needs a clean start
// assigns a new struct before it registers the record.
struct FakeAudioSettings {
    // The record.
    std::string type = QV_INPUT_PLUGIN_TYPE;
    // The record points into this string and into type, so neither may change while the registered
    // record is in use.
    std::string name;
    int priority = 0;
    int capability = QV_PLUGIN_MULTI_INSTANCE;
    int deviceType = QV_IO_DEVICE_FILE;
    bool fileTypes = true;  // "raw" and "wav" with descriptions and filters
    bool openSlot = true;
    bool instances = true;  // init_instance succeeds
    // Behaviour.
    std::string suffix = ".fk";  // is_supported: names with this suffix
    // A refusing setter returns 0 and keeps the stored value, which the getter goes on reporting.
    bool refuseChannels = false, refuseBits = false, refuseRate = false;
    int openAnswer = 1;
    int sampBit = 16;
    int numChannel = 1;
    double sampRate = 8000.0;
    int64_t length = 0;
    std::vector<unsigned char> file;  // read from / written to
    // A byte offset into file, not a sample count; it must not pass file.size(), because read
    // subtracts the two as unsigned numbers. Writes append to the end and leave it alone.
    size_t readPosition = 0;
    int maxPerWrite = 1 << 30;        // samples a write takes at most
    int failWritesAfter = 1 << 30;    // write calls that succeed
    // Holds the counts as asked, before maxPerWrite cuts them, and includes failed calls; its size
    // is also the call counter for failWritesAfter.
    std::vector<int> writeCounts;     // samples asked of each write
    qvSongInfo song{};
    qvSongInfo songSent{};
    // Stays -1 until setLength is called, which tells a missing call from a length of 0.
    int64_t lengthSent = -1;
    std::string openedName, openedMode;
    int closes = 0;
    bool withOptions = false;
    int optionValue = 0;
    int optionsReturned = 0;
};

namespace fake_audio {

struct Instance {
    FakeAudioSettings *settings;
    int fileType = 0;
};

// The three lists match by index, and setFileType accepts only 0 and 1, so another type needs an
// entry in each list and a wider check there.
const char *const typeList[] = {"raw", "wav", nullptr};
const char *const descList[] = {"Raw data", "Wave file"};
const char *const filterList[] = {"*.raw", "*.wav"};

// Id serves only to give each instantiation its own statics, so Plugin<0> and Plugin<1> can be
// registered side by side with different settings.
template <int Id>
struct Plugin {
    static inline FakeAudioSettings settings;
    static inline qvIoPluginRec rec;
    static inline qvOptionRec optionTable[1];
    static inline qvOptions options = nullptr;

    static FakeAudioSettings &of(void *instance) { return *static_cast<Instance *>(instance)->settings; }

    static void *initInstance(const char *) { return settings.instances ? new Instance{&settings} : nullptr; }
    static int freeInstance(void *instance)
    {
        delete static_cast<Instance *>(instance);
        return 1;
    }
    static qvOptions getOptions(void *, const char *)
    {
        if (!settings.withOptions) return nullptr;
        optionTable[0] = {"-level", nullptr, "a level", "level", QV_TYPE_INT, &settings.optionValue, "0"};
        options = xqvAllocOptions(1, optionTable);
        return options;
    }
    static int setOptions(void *, qvOptions given)
    {
        // The handle is freed here, so the caller must not use it afterwards; a null handle is
        // accepted but not counted.
        if (given != nullptr) {
            settings.optionsReturned++;
            qvFreeOptions(given);
        }
        return 1;
    }
    static int isSupported(const char *filename)
    {
        const std::string name = filename;
        const std::string &suffix = settings.suffix;
        // The size check comes first so that the subtraction can't wrap: with ".fk", "a.fk" is
        // compared from position 1 and "fk" is turned down by its length.
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    static int setFileType(void *instance, int index)
    {
        if (index < 0 || index > 1) return 0;
        static_cast<Instance *>(instance)->fileType = index;
        return 1;
    }
    static int getFileType(void *instance) { return static_cast<Instance *>(instance)->fileType; }
    static int setSongInfo(void *instance, const qvSongInfo *info)
    {
        of(instance).songSent = *info;
        return 1;
    }
    static int getSongInfo(void *instance, qvSongInfo *info)
    {
        *info = of(instance).song;
        return 1;
    }
    static int setSampBit(void *instance, int bits)
    {
        if (of(instance).refuseBits) return 0;
        of(instance).sampBit = bits;
        return 1;
    }
    static int getSampBit(void *instance, int *bits)
    {
        *bits = of(instance).sampBit;
        return 1;
    }
    static int setNumChannel(void *instance, int n)
    {
        if (of(instance).refuseChannels) return 0;
        of(instance).numChannel = n;
        return 1;
    }
    static int getNumChannel(void *instance, int *n)
    {
        *n = of(instance).numChannel;
        return 1;
    }
    static int setSampRate(void *instance, double rate)
    {
        if (of(instance).refuseRate) return 0;
        of(instance).sampRate = rate;
        return 1;
    }
    static int getSampRate(void *instance, double *rate)
    {
        *rate = of(instance).sampRate;
        return 1;
    }
    static int open(void *instance, const char *filename, const char *mode)
    {
        of(instance).openedName = filename;
        of(instance).openedMode = mode;
        return of(instance).openAnswer;
    }
    static int close(void *instance)
    {
        of(instance).closes++;
        return 1;
    }
    static int sampleSize(const FakeAudioSettings &s) { return s.sampBit <= 16 ? 2 : s.sampBit <= 32 ? 4 : 8; }
    static int read(void *instance, void *buffer, int count)
    {
        FakeAudioSettings &s = of(instance);
        const size_t size = static_cast<size_t>(sampleSize(s));
        // Counts whole samples only: 7 bytes left at 16 bits give 3 samples, and the odd byte
        // stays unread.
        const size_t available = (s.file.size() - s.readPosition) / size;
        // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
        // size.
        const size_t n = std::min(available, static_cast<size_t>(count < 0 ? 0 : count));
        memcpy(buffer, s.file.data() + s.readPosition, n * size);
        s.readPosition += n * size;
        return static_cast<int>(n);
    }
    static int64_t getLength(void *instance) { return of(instance).length; }
    // What the host sends: 16-bit integers below 24 bits, 32-bit ones up to
    // 32, floats at 33 bits to a plug-in that takes them, else doubles.
    static int writeSampleSize(const FakeAudioSettings &s)
    {
        if (s.sampBit < 24) return 2;
        if (s.sampBit <= 32) return 4;
        if (s.sampBit == 33 && (s.capability & QV_IO_PLUGIN_FLOAT_SAMPLES) != 0) return 4;
        return 8;
    }
    static int write(void *instance, const void *buffer, int count)
    {
        FakeAudioSettings &s = of(instance);
        s.writeCounts.push_back(count);
        // The current call is already in writeCounts, so with failWritesAfter at 2 the third call
        // sees 3 > 2 and fails without storing a byte.
        if (static_cast<int>(s.writeCounts.size()) > s.failWritesAfter) return -1;
        // Makes short writes: asked for 256 samples with maxPerWrite at 100, it stores 100 and
        // returns 100.
        const int n = std::min(count, s.maxPerWrite);
        const int size = writeSampleSize(s);
        const auto *bytes = static_cast<const unsigned char *>(buffer);
        s.file.insert(s.file.end(), bytes, bytes + static_cast<size_t>(n) * size);
        return n;
    }
    static int setLength(void *instance, int64_t length)
    {
        of(instance).lengthSent = length;
        return 1;
    }

    // Fills the record from the settings and lists it under its name, or
    // the name given.
    static void registerRecord(const char *listedAs = nullptr)
    {
        // Starting from an empty record keeps slots of an earlier registration from lingering when
        // openSlot, fileTypes or type has changed.
        rec = qvIoPluginRec{};
        rec.head.type = settings.type.c_str();
        rec.head.name = settings.name.c_str();
        rec.head.version = 1000;
        rec.head.priority = settings.priority;
        rec.head.capability = settings.capability;
        rec.head.init_instance = initInstance;
        rec.head.free_instance = freeInstance;
        rec.head.get_options = getOptions;
        rec.head.set_options = setOptions;
        rec.device_type = settings.deviceType;
        if (settings.fileTypes) {
            rec.file_type_list = typeList;
            rec.file_desc_list = descList;
            rec.file_filter_list = filterList;
        }
        rec.is_supported = isSupported;
        rec.set_file_type = setFileType;
        rec.get_file_type = getFileType;
        rec.song_info_mask = QV_SONG_TITLE;
        rec.set_song_info = setSongInfo;
        rec.get_song_info = getSongInfo;
        rec.set_samp_bit = setSampBit;
        rec.get_samp_bit = getSampBit;
        rec.set_num_channel = setNumChannel;
        rec.get_num_channel = getNumChannel;
        rec.set_samp_rate = setSampRate;
        rec.get_samp_rate = getSampRate;
        if (settings.openSlot) rec.open = open;
        rec.close = close;
        // A type that is neither read/write nor output gets the input slots, an unknown type
        // included.
        if (settings.type == QV_RW_PLUGIN_TYPE) {
            rec.kind.rw.output = {write, nullptr, setLength};
            rec.kind.rw.input = {read, nullptr, getLength};
        } else if (settings.type == QV_OUTPUT_PLUGIN_TYPE) {
            rec.kind.output = {write, nullptr, setLength};
        } else {
            rec.kind.input = {read, nullptr, getLength};
        }
        _qvRegisterPluginRec(&rec.head, listedAs != nullptr ? listedAs : settings.name.c_str(), QV_PLUGIN_HOST_VERSION,
                             QV_PLUGIN_HOST_VERSION);
    }
};

} // namespace fake_audio

#endif
