/*
 * Moves samples between caller buffers and plug-ins, either in the plug-in's own sample format or
 * as doubles. Lengths count samples, except in the InByte functions, which convert through
 * qvGetPluginDataSampleByte. Shifted and double reads meet in readPluginShift, which keeps part of
 * the previous frame, reads behind it and widens the new samples in the caller's own buffer.
 * Double writes are converted chunk by chunk in the buffer of plugin->host and leave through
 * _qvWritePlugin.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/audioIoRec.h"
#include "base/qvDebug.h"
#include "base/qvNumber.h"
#include "base/qvSampleConvert.h"

using qv::audio::inputSlots;
using qv::audio::instanceReady;
using qv::audio::ioRecord;
using qv::audio::outputSlots;

namespace {

// The read slot of a handle with its instance, or null.
decltype(qvInputPluginSlots::read) readSlot(qvPlugin plugin)
{
    const qvInputPluginSlots *slots = inputSlots(plugin);
    // A non-null result also means that instanceReady succeeded, which is why callers pass
    // plugin->instance on without another check.
    if (slots == nullptr || slots->read == nullptr || !instanceReady(plugin)) return nullptr;
    return slots->read;
}

// The 16-bit, 32-bit or double samples a plug-in delivered at the start of
// the buffer, widened in place to doubles from the last to the first (each
// result lands at or after its source). Doubles stay as delivered.
template <class Sample>
void widen(void *buffer, int count, double weight)
{
    auto *bytes = static_cast<unsigned char *>(buffer);
    auto *values = static_cast<double *>(buffer);
    // Going backwards keeps unread samples intact. With three 16-bit samples, sample 2 moves from
    // bytes 4-5 to 16-23, then sample 1 from 2-3 to 8-15, then sample 0. Going forwards, the first
    // result would fill bytes 0-7 and destroy samples 1 and 2.
    for (int i = count; i-- > 0;) {
        Sample sample;
        // Copied out before the result is stored, because for sample 0 source and target start at
        // the same byte.
        memcpy(&sample, bytes + static_cast<size_t>(i) * sizeof(Sample), sizeof sample);
        values[i] = static_cast<double>(sample) * weight;
    }
}

// Size of a sample in memory, not its precision: 8 and 16 bits take 2 bytes, 24 and 32 take 4, and
// anything above, such as 33 or 64, takes 8.
int sampleByteOf(int samp_bit)
{
    if (samp_bit <= 16) return 2;
    if (samp_bit <= 32) return 4;
    return 8;
}

} // namespace

int _qvReadPlugin(qvPlugin plugin, void *buffer, int count)
{
    qvDebug(80, "_qvReadPlugin", "length = %ld\n", static_cast<long>(count));
    const auto read = readSlot(plugin);
    if (read == nullptr) return -1;
    return read(plugin->instance, buffer, count);
}

int qvReadPlugin(qvPlugin plugin, void *buffer, int count)
{
    return _qvReadPlugin(plugin, buffer, count);
}

int _qvReadPluginInByte(qvPlugin plugin, void *buffer, int bytes)
{
    qvDebug(80, "_qvReadPluginInByte", "data_size = %ld\n", static_cast<long>(bytes));
    int size = 0;
    if (!qvGetPluginDataSampleByte(plugin, &size)) return -1;
    // The division drops an incomplete sample: 10 bytes of 4-byte samples ask for 2 samples, and a
    // full read returns 8. The size is 2, 4 or 8 here, so it cannot be zero.
    const int n = _qvReadPlugin(plugin, buffer, bytes / size);
    // Only positive counts are scaled; 0 and error codes such as -1 pass through unchanged.
    return n > 0 ? n * size : n;
}

int qvReadPluginInByte(qvPlugin plugin, void *buffer, int bytes)
{
    return _qvReadPluginInByte(plugin, buffer, bytes);
}

int _qvWritePlugin(qvPlugin plugin, const void *buffer, int count)
{
    const qvOutputPluginSlots *slots = outputSlots(plugin);
    if (slots == nullptr) return -1;
    // Comes after the kind check but before the instance check: an empty write to an output
    // plug-in returns 0 without making an instance, while a wrong kind still gives -1.
    if (count <= 0) return 0;
    if (slots->write == nullptr || !instanceReady(plugin)) return -1;
    return slots->write(plugin->instance, buffer, count);
}

int qvWritePlugin(qvPlugin plugin, const void *buffer, int count)
{
    return _qvWritePlugin(plugin, buffer, count);
}

int _qvWritePluginInByte(qvPlugin plugin, const void *buffer, int bytes)
{
    int size = 0;
    if (!qvGetPluginDataSampleByte(plugin, &size)) return -1;
    // Fewer bytes than one sample become a count of 0, so 3 bytes of 4-byte samples write nothing
    // and return 0.
    const int n = _qvWritePlugin(plugin, buffer, bytes / size);
    return n > 0 ? n * size : n;
}

int qvWritePluginInByte(qvPlugin plugin, const void *buffer, int bytes)
{
    return _qvWritePluginInByte(plugin, buffer, bytes);
}

qvBool qvGetPluginDataSampleByte(qvPlugin plugin, int *bytes)
{
    const qvIoPluginRec *rec = ioRecord(plugin, "qvGetPluginDataSampleByte");
    if (rec == nullptr || bytes == nullptr || rec->get_samp_bit == nullptr || !instanceReady(plugin)) return QV_FALSE;
    int samp_bit = 0;
    // Exactly 1 counts as success here, and bytes is left untouched otherwise.
    if (rec->get_samp_bit(plugin->instance, &samp_bit) != 1) return QV_FALSE;
    qvDebug(80, "qvGetPluginDataSampleByte", "samp_bit = %d\n", samp_bit);
    *bytes = sampleByteOf(samp_bit);
    return QV_TRUE;
}

// Gives the width in memory, so 24-bit data reports 32. On failure bits is set to 16 and the
// result is QV_FALSE; check the result before relying on the number.
qvBool qvGetPluginDataSampleBit(qvPlugin plugin, int *bits)
{
    if (bits == nullptr) return QV_FALSE;
    int bytes = 0;
    const qvBool known = qvGetPluginDataSampleByte(plugin, &bytes);
    *bits = known ? 8 * bytes : 16;
    return known;
}

// Fills a frame of length samples. A positive prev_length says how many samples the buffer still
// holds, of which the first shift_length are dropped; zero starts fresh; a negative one asks for
// that many leading zeros. A buffer used with double_flag 1 must have room for length doubles.
int readPluginShift(qvPlugin plugin, int prev_length, int shift_length, void *buffer, int length, int double_flag,
                    double weight, int normalize)
{
    qvDebug(80, "readPluginShift", "prev_length = %ld, shift_length = %ld, length = %ld, double_flag = %d\n",
            static_cast<long>(prev_length), static_cast<long>(shift_length), static_cast<long>(length), double_flag);
    if (shift_length < 0 || buffer == nullptr || length < 0) return -1;
    // The previous frame lay in this buffer, so it cannot be longer.
    if (prev_length > length) return -1;
    const auto read = readSlot(plugin);
    if (read == nullptr) return -1;
    int fileBits = 0;
    int sampleBits = 0;
    // Both widths are needed: fileBits picks the normalize factor and the type to widen from,
    // sampleBits the step through an unconverted buffer. Failing here leaves the buffer as it was.
    if (qvGetPluginSampBit(plugin, &fileBits) == 0 || !qvGetPluginDataSampleBit(plugin, &sampleBits)) return -1;
    if (normalize == 1) {
        const double factor = qvGetDoubleNormalizeFactor(fileBits);
        qvDebug(50, "readPluginShift", "factor = %f, original weight = %f\n", factor, weight);
        // Reading divides by the factor and writing multiplies by it, so the two scalings cancel
        // for equal bit widths.
        weight /= factor;
    }
    qvDebug(80, "readPluginShift", "file_samp_bit = %d, input_samp_bit = %d, weight = %f\n", fileBits, sampleBits,
            weight);

    // In double mode the kept samples were already widened by the previous call, so positions
    // count in doubles even though the plug-in delivers narrower samples.
    const size_t elementSize = double_flag == 1 ? sizeof(double) : static_cast<size_t>(sampleBits / 8);
    auto *bytes = static_cast<unsigned char *>(buffer);
    // With prev_length 1024, shift_length 256 and length 1024, 768 samples are kept and 256 are
    // read. With prev_length -512 the head is 512 zeros and 512 samples are read.
    int offset = prev_length > 0 ? prev_length - shift_length : -prev_length;
    int toRead = offset > 0 ? length - offset : length;
    if (prev_length < 0) {
        // A frame that starts before the data: a head of zeros, never more
        // than the buffer holds.
        offset = std::min(offset, length);
        memset(bytes, 0, static_cast<size_t>(offset) * elementSize);
        // A head longer than the frame leaves nothing to read: prev_length -2000 with length 1024
        // gives 1024 zeros and no call to the plug-in.
        toRead = std::max(toRead, 0);
    } else {
        if (toRead < 0) return -1;
        if (offset > 0) {
            // memmove is needed because the ranges overlap whenever more samples are kept than
            // dropped, as with 768 kept and 256 dropped.
            memmove(bytes, bytes + static_cast<size_t>(shift_length) * elementSize,
                    static_cast<size_t>(offset) * elementSize);
        } else {
            // A shift at least as long as the previous frame keeps nothing, so reading starts at
            // the front.
            offset = 0;
        }
    }

    int n = 0;
    if (toRead > 0) {
        n = read(plugin->instance, bytes + static_cast<size_t>(offset) * elementSize, toRead);
        if (n > 0) {
            // Caps the reported count at the request, so widen and the returned length stay inside
            // the buffer.
            n = std::min(n, toRead);
            qvDebug(80, "readPluginShift", "read_length = %ld\n", static_cast<long>(n));
            if (double_flag == 1) {
                void *start = bytes + static_cast<size_t>(offset) * elementSize;
                // Only the new samples are widened; the kept head was weighted when it was read
                // and must not be weighted twice. 24-bit data takes the 32-bit branch, matching
                // its 4 bytes in memory.
                if (fileBits <= 16) widen<int16_t>(start, n, weight);
                else if (fileBits <= 32) widen<int32_t>(start, n, weight);
            }
        }
    }
    qvDebug(80, "readPluginShift", "offset_length = %ld, read_length = %ld\n", static_cast<long>(offset),
            static_cast<long>(n));
    // After a successful read this is the number of valid samples from the start of the buffer,
    // kept or zeroed head included, and so fits as the next prev_length. At the end of the data it
    // shrinks as only the kept part remains.
    return offset + n;
}

int _qvReadPluginShift(qvPlugin plugin, int prev_length, int shift_length, void *buffer, int length)
{
    // With double_flag 0 nothing is widened, so the weight has no effect.
    return readPluginShift(plugin, prev_length, shift_length, buffer, length, 0, 1.0, 0);
}

int qvReadPluginShift(qvPlugin plugin, int prev_length, int shift_length, void *buffer, int length)
{
    return _qvReadPluginShift(plugin, prev_length, shift_length, buffer, length);
}

int qvReadPluginShiftDouble(qvPlugin plugin, int prev_length, int shift_length, double *buffer, int length)
{
    return readPluginShift(plugin, prev_length, shift_length, buffer, length, 1, 1.0, 1);
}

int qvReadPluginShiftDoubleWeighted(qvPlugin plugin, int prev_length, int shift_length, double *buffer, int length,
                                    double weight)
{
    return readPluginShift(plugin, prev_length, shift_length, buffer, length, 1, weight, 1);
}

int qvReadPluginDouble(qvPlugin plugin, double *buffer, int length)
{
    // Zero for both lengths keeps nothing and makes this a plain read from the start of the
    // buffer.
    return readPluginShift(plugin, 0, 0, buffer, length, 1, 1.0, 1);
}

int qvReadPluginDoubleWeighted(qvPlugin plugin, double *buffer, int length, double weight)
{
    return readPluginShift(plugin, 0, 0, buffer, length, 1, weight, 1);
}

int writePluginDoubleWeighted(qvPlugin plugin, const double *values, int length, double weight, int normalize)
{
    if (plugin == nullptr) return -1;
    // An empty write returns 0 before the kind is checked, so even a handle of another kind gets 0
    // here, unlike in _qvWritePlugin.
    if (length <= 0) return 0;
    qvDebug(50, "writePluginDoubleWeighted", "plugin->host->buffer_size = %ld\n",
            static_cast<long>(plugin->host != nullptr ? plugin->host->buffer_size : 0));
    const qvIoPluginRec *rec = ioRecord(plugin, "writePluginDoubleWeighted");
    if (rec == nullptr || values == nullptr || rec->get_samp_bit == nullptr || !instanceReady(plugin)) return -1;
    int bits = 0;
    if (rec->get_samp_bit(plugin->instance, &bits) == 0) return -1;
    // Has to succeed before host->buffer and host->buffer_size are used below.
    if (!qvAllocPluginBuffer(plugin, 0)) return -1;
    // 33-bit samples go as floats only to a plug-in that takes them.
    if (bits == 33 && !qvIsPluginCapable(plugin, QV_IO_PLUGIN_FLOAT_SAMPLES)) bits = 64;
    qvDebug(50, "writePluginDoubleWeighted", "weight = %f, samp_bit = %d\n", weight, bits);
    if (normalize == 1) {
        // The factor depends on bits, so this must follow the switch from 33 to 64 above.
        weight *= qvGetDoubleNormalizeFactor(bits);
        qvDebug(50, "writePluginDoubleWeighted", "factor = %f, weight = %f\n", qvGetDoubleNormalizeFactor(bits), weight);
    }

    const int sampleSize = qvGetSampleByte(bits, nullptr);
    auto *work = static_cast<unsigned char *>(plugin->host->buffer);
    // A 4096-byte buffer holds 2048 samples of 2 bytes, so 5000 values leave in chunks of 2048,
    // 2048 and 904.
    const int chunk = plugin->host->buffer_size / sampleSize;
    int total = 0;
    for (int offset = 0; offset < length;) {
        const int n = std::min(chunk, length - offset);
        qvDebug(100, "writePluginDoubleWeighted", "offset = %ld, length = %ld, buffer_length = %ld\n",
                static_cast<long>(offset), static_cast<long>(n), static_cast<long>(chunk));
        // Overwrites the work buffer from its start, so the loop below must hand over the whole
        // chunk before the next one is converted.
        qvConvertDoubleToSampleClip(values + offset, n, work, bits, weight);
        // A plug-in may take part of a chunk: the rest follows until the
        // chunk is out or the plug-in fails.
        for (int done = 0; done < n;) {
            const int written = _qvWritePlugin(plugin, work + static_cast<size_t>(done) * sampleSize, n - done);
            if (written <= 0) {
                qvDebug(50, "writePluginDoubleWeighted", "total_write = %ld\n", static_cast<long>(total));
                // Samples already accepted outrank the error: the caller gets the shorter total,
                // and the plug-in's 0 or negative code only when nothing was written.
                return total > 0 ? total : written;
            }
            // Caps an overstated count, so done cannot pass n and total cannot exceed length.
            const int accepted = std::min(written, n - done);
            done += accepted;
            total += accepted;
        }
        offset += n;
    }
    qvDebug(50, "writePluginDoubleWeighted", "total_write = %ld\n", static_cast<long>(total));
    return total;
}

int qvWritePluginDouble(qvPlugin plugin, const double *values, int length)
{
    return writePluginDoubleWeighted(plugin, values, length, 1.0, 1);
}

int qvWritePluginDoubleWeighted(qvPlugin plugin, const double *values, int length, double weight)
{
    return writePluginDoubleWeighted(plugin, values, length, weight, 1);
}

int64_t qvGetPluginLength(qvPlugin plugin)
{
    const qvInputPluginSlots *slots = inputSlots(plugin);
    // Failure is -1, which leaves 0 free to mean an empty input.
    if (slots == nullptr || slots->get_length == nullptr || !instanceReady(plugin)) return -1;
    return slots->get_length(plugin->instance);
}

intptr_t qvPluginAuxInputLong(qvPlugin plugin, int64_t value)
{
    const qvInputPluginSlots *slots = inputSlots(plugin);
    if (slots == nullptr || slots->aux_input_long == nullptr || !instanceReady(plugin)) return 0;
    return slots->aux_input_long(plugin->instance, value);
}
