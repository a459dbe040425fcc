/*
 * Keeps one Output per instance and exposes it to the host through a record of callbacks. Settings
 * are stored first and freeze when a file opens, because the header written then depends on them.
 * Samples are encoded into a byte buffer and appended, with the bytes that reached the stream
 * counted; closing uses that count to rewrite the header, or to check the announced length, and
 * then commits or discards the file. A non-null stream marks an open file, and the setters, the
 * writer and the close all test it.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/qvAtomicFile.h"
#include "plugins/wav/qvWavPlugins.h"
#include "plugins/wav/wavFile.h"
#include "plugins/wav/wavMessage.h"
#include "plugins/wav/wavRecord.h"

namespace {

struct Output {
    qv::AtomicFile file;
    FILE *stream = nullptr; // the file's stream while it is open
    std::string name;
    int64_t announcedFrames = 0; // from the host's length, 0 when none
    qv::wav::Format format{qv::wav::Encoding::pcm, 1, 8000, 16};
    qvSongInfo song{};
    size_t headerSize = 0;
    uint64_t dataBytes = 0;
    // Set by a short write and cleared only by the next open; the close then discards the file.
    bool failed = false;
    std::vector<unsigned char> bytes;
};

Output &of(void *instance)
{
    return *static_cast<Output *>(instance);
}

int isSupported(const char *filename)
{
    return qv::wav::hasWavSuffix(filename) ? 1 : 0;
}

void *initInstance(const char *)
{
    return new Output;
}

uint64_t announcedBytes(const Output &output)
{
    return static_cast<uint64_t>(output.announcedFrames) * static_cast<uint64_t>(output.format.channels) *
           static_cast<uint64_t>(qv::wav::sampleBytes(output.format));
}

// Sizes go into the header once the data is out; an odd data chunk gets its
// pad byte. A stream that cannot seek (a pipe, the standard output) got its
// sizes from the announced length at the start, and must receive exactly
// that. The file appears only when all of it was written.
int closeFile(void *instance)
{
    Output &output = of(instance);
    if (output.stream == nullptr) return 0;
    bool ok = !output.failed;
    // The pad goes out before the seek, while the stream still stands behind the data, and is not
    // counted in dataBytes: 5 data bytes take 6 in the file.
    if ((output.dataBytes & 1) != 0) ok = fputc(0, output.stream) != EOF && ok;
    if (output.file.direct()) {
        // The header can no longer be changed here, so the count must match: 100 mono frames of 2
        // bytes announced need exactly 200 bytes.
        ok = ok && output.dataBytes == announcedBytes(output);
    } else {
        // Neither format nor song can change while the stream is open, so only the data size
        // differs from the arguments used at the open.
        const std::string header = qv::wav::headerBytes(output.format, output.song, output.dataBytes);
        ok = ok && fseeko(output.stream, 0, SEEK_SET) == 0 &&
             fwrite(header.data(), 1, header.size(), output.stream) == header.size();
    }
    if (ok) {
        ok = output.file.commit();
    } else {
        output.file.discard();
    }
    output.stream = nullptr;
    if (!ok) {
        // With a code of 0 the message ends without a reason.
        const int code = output.file.error();
        wavReport("output_wav: %s: writing the file failed%s%s\n", output.name.c_str(), code != 0 ? ": " : "",
                  code != 0 ? strerror(code) : "");
    }
    return ok ? 1 : 0;
}

int freeInstance(void *instance)
{
    // Finishes a file the host left open; without one this does nothing.
    closeFile(instance);
    delete &of(instance);
    return 1;
}

int openFile(void *instance, const char *filename, const char *mode)
{
    Output &output = of(instance);
    if (filename == nullptr || mode == nullptr || mode[0] != 'w' || output.stream != nullptr) return 0;
    // The first factor is 64-bit, so the product cannot wrap before the test: 192000 Hz, 65535
    // channels and 8 bytes give 100661760000, past 32 bits.
    const uint64_t byteRate = uint64_t{output.format.sampleRate} * static_cast<uint64_t>(output.format.channels) *
                              static_cast<uint64_t>(qv::wav::sampleBytes(output.format));
    if (byteRate > 0xFFFFFFFFu) {
        wavReport("output_wav: %s: %u Hz and %d channels are beyond the WAV format\n", filename,
                  output.format.sampleRate, output.format.channels);
        return 0;
    }
    if (!output.file.open(filename, stdout)) {
        wavReport("output_wav: %s: cannot create the file: %s\n", filename, strerror(output.file.error()));
        return 0;
    }
    output.stream = output.file.stream();
    output.name = filename;
    output.dataBytes = 0;
    output.failed = false;
    // A header with empty sizes now, the real one at the close; a stream
    // that cannot seek gets the announced sizes at once.
    const uint64_t announced = output.file.direct() ? announcedBytes(output) : 0;
    const std::string header = qv::wav::headerBytes(output.format, output.song, announced);
    output.headerSize = header.size();
    // The size test comes first, so an announced length that is too long is refused before the
    // header is written.
    if (announced > qv::wav::maxDataBytes(output.headerSize) ||
        fwrite(header.data(), 1, header.size(), output.stream) != header.size()) {
        wavReport("output_wav: %s: cannot write the file\n", filename);
        output.file.discard();
        output.stream = nullptr;
        return 0;
    }
    return 1;
}

int writeSamples(void *instance, const void *buffer, int count)
{
    Output &output = of(instance);
    if (output.stream == nullptr || buffer == nullptr || count <= 0) return 0;
    const int size = qv::wav::sampleBytes(output.format);
    // Room is in whole samples: 5 bytes left at 2 bytes a sample leave 2. Since no write passes
    // it, the subtraction cannot go below zero.
    const uint64_t room = (qv::wav::maxDataBytes(output.headerSize) - output.dataBytes) / static_cast<uint64_t>(size);
    const int n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(count), room));
    // A request that fits in part is cut and its smaller count returned; only one that finds no
    // room at all gets here.
    if (n == 0) {
        wavReport("output_wav: %s: a WAV file holds no more than 4 GiB of samples\n", output.name.c_str());
        return 0;
    }
    output.bytes.resize(static_cast<size_t>(n) * static_cast<size_t>(size));
    qv::wav::encodeSamples(buffer, n, output.format, output.bytes.data());
    // Items are whole samples, so a sample cut off by a write error is not counted.
    const auto written = fwrite(output.bytes.data(), static_cast<size_t>(size), static_cast<size_t>(n), output.stream);
    output.dataBytes += written * static_cast<uint64_t>(size);
    if (written < static_cast<size_t>(n)) output.failed = true;
    return static_cast<int>(written);
}

// The format can change until the file is opened.
bool settable(void *instance)
{
    return of(instance).stream == nullptr;
}

int setSampBit(void *instance, int samp_bit)
{
    using qv::wav::Encoding;
    qv::wav::Format &format = of(instance).format;
    if (!settable(instance)) return 0;
    // The host's code is not a plain width: 32 is integer PCM while 33 is 32-bit float. An unknown
    // code leaves the format as it was.
    switch (samp_bit) {
    case 8:
    case 16:
    case 24:
    case 32: format.encoding = Encoding::pcm; format.containerBits = samp_bit; return 1;
    case 33: format.encoding = Encoding::ieeeFloat; format.containerBits = 32; return 1;
    case 64: format.encoding = Encoding::ieeeFloat; format.containerBits = 64; return 1;
    default: return 0;
    }
}

int getSampBit(void *instance, int *samp_bit)
{
    *samp_bit = qv::wav::hostSampBit(of(instance).format);
    return 1;
}

int setNumChannel(void *instance, int num_channel)
{
    // The channel field of a WAV header is 16 bits wide.
    if (!settable(instance) || num_channel < 1 || num_channel > 65535) return 0;
    of(instance).format.channels = num_channel;
    return 1;
}

int getNumChannel(void *instance, int *num_channel)
{
    *num_channel = of(instance).format.channels;
    return 1;
}

int setSampRate(void *instance, double samp_rate)
{
    const double hz = std::round(samp_rate);
    // The negated range test also refuses NaN; 44100.4 is stored as 44100, and 0.4 rounds to 0 and
    // is refused.
    if (!settable(instance) || !(hz >= 1.0 && hz <= 4294967295.0)) return 0;
    of(instance).format.sampleRate = static_cast<uint32_t>(hz);
    return 1;
}

int getSampRate(void *instance, double *samp_rate)
{
    *samp_rate = of(instance).format.sampleRate;
    return 1;
}

int setSongInfo(void *instance, const qvSongInfo *info)
{
    if (!settable(instance)) return 0;
    of(instance).song = *info;
    return 1;
}

int getSongInfo(void *instance, qvSongInfo *info)
{
    *info = of(instance).song;
    return 1;
}

// The sizes are written from the data at the close; only a stream that
// cannot seek needs the length before.
int setLength(void *instance, int64_t length)
{
    if (!settable(instance) || length < 0) return 0;
    of(instance).announcedFrames = length;
    return 1;
}

qvIoPluginRec makeRecord()
{
    qvIoPluginRec rec = qv::wav::sharedRecord(QV_OUTPUT_PLUGIN_TYPE);
    rec.head.capability = QV_PLUGIN_MULTI_INSTANCE | QV_IO_PLUGIN_FLOAT_SAMPLES;
    rec.head.long_name = "WAV writer";
    rec.head.description = "Writes RIFF/WAVE files: PCM of 8, 16, 24 and 32 bits, 32- and 64-bit floats,\n"
                           "any number of channels.\n";
    rec.head.init_instance = initInstance;
    rec.head.free_instance = freeInstance;
    rec.is_supported = isSupported;
    rec.set_song_info = setSongInfo;
    rec.get_song_info = getSongInfo;
    rec.set_samp_bit = setSampBit;
    rec.get_samp_bit = getSampBit;
    rec.set_num_channel = setNumChannel;
    rec.get_num_channel = getNumChannel;
    rec.set_samp_rate = setSampRate;
    rec.get_samp_rate = getSampRate;
    rec.open = openFile;
    rec.close = closeFile;
    rec.kind.output = {writeSamples, nullptr, setLength};
    return rec;
}

} // namespace

qvIoPluginRec *qvWavOutputPluginRec(void)
{
    // Built on the first call and shared by all later ones, so the pointer stays valid while the
    // library is loaded.
    static qvIoPluginRec record = makeRecord();
    return &record;
}
