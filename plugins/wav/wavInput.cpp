/*
 * Reads samples from one WAV file at a time per instance. Opening a file parses its header and
 * leaves the stream at the first sample; reading then takes samples in sequence until the data
 * chunk is used up. The open stream is the state the other calls test: while it is null, the
 * queries answer 0 and reading returns nothing. After closing, the same instance can open another
 * file. makeRecord puts these functions into the record through which the host calls them.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/wav/qvWavPlugins.h"
#include "plugins/wav/wavFile.h"
#include "plugins/wav/wavMessage.h"
#include "plugins/wav/wavRecord.h"

namespace {

struct Input {
    FILE *stream = nullptr;
    qv::wav::Layout layout;
    // Counts single samples over all channels, not frames.
    int64_t samplesLeft = 0;
    std::vector<unsigned char> bytes;
};

Input &of(void *instance)
{
    return *static_cast<Input *>(instance);
}

// A regular file opened for reading, with its size; null with the system's
// reason otherwise. A FIFO is not waited on for a writer.
FILE *openRegular(const char *filename, off_t &size, std::string &reason)
{
    const int fd = open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        // The reason is taken before close, which may change errno.
        reason = strerror(errno);
        if (fd >= 0) close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? strerror(EISDIR) : "not a regular file";
        close(fd);
        return nullptr;
    }
    // Once this succeeds the stream owns the descriptor and fclose closes both; if it fails, the
    // descriptor still has to be closed by hand.
    FILE *stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        reason = strerror(errno);
        close(fd);
        return nullptr;
    }
    size = info.st_size;
    return stream;
}

// A file that can be read is claimed by its contents, any other by its name
// (and told why it cannot be read when it is opened).
int isSupported(const char *filename)
{
    off_t size = 0;
    std::string reason;
    FILE *stream = openRegular(filename, size, reason);
    if (stream == nullptr) return qv::wav::hasWavSuffix(filename) ? 1 : 0;
    unsigned char head[12] = {};
    const bool wave = fread(head, 1, sizeof head, stream) == sizeof head && memcmp(head, "RIFF", 4) == 0 &&
                      memcmp(head + 8, "WAVE", 4) == 0;
    fclose(stream);
    return wave ? 1 : 0;
}

void *initInstance(const char *)
{
    return new Input;
}

int closeFile(void *instance)
{
    Input &input = of(instance);
    if (input.stream == nullptr) return 0;
    const int status = fclose(input.stream);
    // Cleared even if fclose fails, since a stream may not be used or closed again after it.
    input.stream = nullptr;
    return status == 0 ? 1 : 0;
}

int freeInstance(void *instance)
{
    // Deleting an Input does not close its raw stream pointer, so this has to come first.
    closeFile(instance);
    delete &of(instance);
    return 1;
}

int openFile(void *instance, const char *filename, const char *mode)
{
    Input &input = of(instance);
    if (filename == nullptr || mode == nullptr || mode[0] == 'w' || input.stream != nullptr) return 0;
    off_t size = 0;
    std::string error;
    FILE *stream = openRegular(filename, size, error);
    if (stream == nullptr) {
        wavReport("input_wav: %s: %s\n", filename, error.c_str());
        return 0;
    }
    // readLayout moves about in the file, so the stream is placed on the first sample for the
    // sequential reads of readSamples. input.stream is still null here, so a failure leaves the
    // instance closed.
    if (!qv::wav::readLayout(stream, size, filename, input.layout, error) ||
        fseeko(stream, input.layout.dataOffset, SEEK_SET) != 0) {
        wavReport("input_wav: %s: %s\n", filename, error.c_str());
        fclose(stream);
        return 0;
    }
    if (input.layout.truncated)
        wavReport("warning: input_wav: %s: the data chunk runs past the end of the file; reading to the end\n",
                  filename);
    input.stream = stream;
    input.samplesLeft = input.layout.frames * input.layout.format.channels;
    return 1;
}

// Writes up to count single samples and returns how many. Fewer than count means the end of the
// data or a failed read; 0 also stands for bad arguments or no open file.
int readSamples(void *instance, void *buffer, int count)
{
    Input &input = of(instance);
    if (input.stream == nullptr || buffer == nullptr || count <= 0) return 0;
    const qv::wav::Format &format = input.layout.format;
    const int fileBytes = qv::wav::sampleBytes(format);
    const int hostBytes = qv::wav::hostReadBytes(qv::wav::hostSampBit(format));
    constexpr int block = 8192; // samples per read from the file
    input.bytes.resize(static_cast<size_t>(block) * static_cast<size_t>(fileBytes));
    // Stops at the end of the data chunk, so that chunks behind it are not decoded as sound. The
    // smaller value fits an int because count does.
    const int wanted = static_cast<int>(std::min<int64_t>(count, input.samplesLeft));
    int done = 0;
    while (done < wanted) {
        // A request for 20000 samples is read as 8192, 8192 and 3616.
        const int n = std::min(block, wanted - done);
        const auto got = static_cast<int>(fread(input.bytes.data(), static_cast<size_t>(fileBytes),
                                                static_cast<size_t>(n), input.stream));
        qv::wav::decodeSamples(input.bytes.data(), got, format,
                               static_cast<unsigned char *>(buffer) + static_cast<size_t>(done) * hostBytes);
        done += got;
        if (got < n) break;
    }
    input.samplesLeft -= done;
    return done;
}

int64_t getLength(void *instance)
{
    // The length of the whole file in frames; it does not shrink as samples are read.
    return of(instance).stream != nullptr ? of(instance).layout.frames : 0;
}

// The file's format, once one is open.
template <class T>
int answer(void *instance, T *out, T value)
{
    if (of(instance).stream == nullptr || out == nullptr) return 0;
    *out = value;
    return 1;
}

int getSampBit(void *instance, int *samp_bit)
{
    return answer(instance, samp_bit, qv::wav::hostSampBit(of(instance).layout.format));
}

int getNumChannel(void *instance, int *num_channel)
{
    return answer(instance, num_channel, of(instance).layout.format.channels);
}

int getSampRate(void *instance, double *samp_rate)
{
    // The cast is needed: T is deduced from both the pointer and the value, and the two must agree
    // on double.
    return answer(instance, samp_rate, static_cast<double>(of(instance).layout.format.sampleRate));
}

int getSongInfo(void *instance, qvSongInfo *info)
{
    return answer(instance, info, of(instance).layout.song);
}

qvIoPluginRec makeRecord()
{
    qvIoPluginRec rec = qv::wav::sharedRecord(QV_INPUT_PLUGIN_TYPE);
    rec.head.capability = QV_PLUGIN_MULTI_INSTANCE;
    rec.head.long_name = "WAV reader";
    rec.head.description = "Reads RIFF/WAVE files: PCM of 8 to 32 bits, 32- and 64-bit floats,\n"
                           "the extensible form, any number of channels.\n";
    rec.head.init_instance = initInstance;
    rec.head.free_instance = freeInstance;
    rec.is_supported = isSupported;
    rec.get_song_info = getSongInfo;
    rec.get_samp_bit = getSampBit;
    rec.get_num_channel = getNumChannel;
    rec.get_samp_rate = getSampRate;
    rec.open = openFile;
    rec.close = closeFile;
    rec.kind.input = {readSamples, nullptr, getLength};
    return rec;
}

} // namespace

qvIoPluginRec *qvWavInputPluginRec(void)
{
    // Built on the first call and shared by later ones; it lives until the program ends, so the
    // pointer stays valid.
    static qvIoPluginRec record = makeRecord();
    return &record;
}
