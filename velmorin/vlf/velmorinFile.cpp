// The parameter file object: opening and closing, the header with its string
// chunks, and following the chunks.
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "base/qvAtomicFile.h"
#include "base/qvBase.h"
#include "base/qvFile.h"
#include "velmorin/vlf/velmorinFileStream.h"

namespace {

// Opens a parameter file for reading or writing, handles its fixed header and string chunks, and
// steps from one chunk head to the next. Reading revolves around a pending chunk: readChunkInfo
// stores its id, size and body offset in the VelmorinFile, and the public calls act on what it
// stored. An empty nextChunkId means that no chunk is pending, at the end of the file as well as
// after an error; the failed flag tells the two apart. Reading goes vlfOpen, vlfLoadHeader, then
// the chunks, while writing sets strings and byte order before vlfWriteHeader. vlfClose ends both.
constexpr char magic[4] = {'V', 'L', 'M', 'N'};
constexpr uint16_t byteOrderMark = 0xFEFF;
constexpr uint16_t swappedByteOrderMark = 0xFFFE;
constexpr long chunkHeadSize = 8;

using velmorin::vlf::isOpen;
using velmorin::vlf::Then;
using velmorin::vlf::readChunkInfo;
using velmorin::vlf::refuse;

// An unknown position gives -1, which the callers' size checks treat as too little room.
int64_t bytesLeft(VelmorinFile *file)
{
    const int64_t position = qvFTell64(file->fp);
    return position < 0 ? -1 : file->fileSize - position;
}

bool measureFile(FILE *fp, int64_t *size)
{
    if (qvFSeek64(fp, 0, SEEK_END) != 0) return false;
    *size = qvFTell64(fp);
    return *size >= 0 && qvFSeek64(fp, 0, SEEK_SET) == 0;
}

void clearPending(VelmorinFile *file)
{
    memset(file->nextChunkId, 0, sizeof file->nextChunkId);
    file->nextChunkSize = 0;
}

// Reads the magic, the byte-order mark, headerSize and formatId. False for a
// file that is not a parameter file.
bool readFileHead(VelmorinFile *file, const char *filename)
{
    char id[5] = {};
    uint16_t mark = 0;
    // The mark is read without swapping: 0xFEFF means that the file has this machine's byte order,
    // 0xFFFE that the numbers behind it have to be swapped.
    const bool headRead = qvFReadBytes(id, 4, file->fp) == 4 && qvFReadUInt16Raw(&mark, 1, file->fp) == 1;
    if (!headRead || memcmp(id, magic, 4) != 0 || (mark != byteOrderMark && mark != swappedByteOrderMark)) {
        qvDebug(10, "velmorinFileOpen", "Id = %s, endianId = %d\n", id, mark);
        qvWarning("%s is a wrong VELMORIN file\n", filename);
        return false;
    }
    file->swapFlag = mark == swappedByteOrderMark;
    long headerSize = 0;
    short formatId = 0;
    if (qvFReadLong32(&headerSize, 1, file->swapFlag, file->fp) != 1 ||
        qvFReadShort(&formatId, 1, file->swapFlag, file->fp) != 1) {
        qvWarning("%s is a wrong VELMORIN file\n", filename);
        return false;
    }
    file->headerSize = headerSize;
    file->formatId = static_cast<unsigned short>(formatId);
    return true;
}

// A string chunk's body as a new string; false for a size the file cannot
// hold.
bool readStringChunk(VelmorinFile *file, char **target)
{
    const long size = file->nextChunkSize;
    const int64_t left = bytesLeft(file);
    if (size < 0 || size > left) {
        refuse(file, Then::fail, "vlfLoadHeader", "chunk \"%.4s\" of %ld bytes does not fit in the file (%ld bytes left)\n",
                   file->nextChunkId, size, static_cast<long>(left));
        return false;
    }
    auto *text = static_cast<char *>(xqvMalloc(static_cast<int>(size) + 1));
    if (text == nullptr) return false;
    if (qvFReadBytes(text, size, file->fp) != size) {
        _xqvFree(text);
        refuse(file, Then::fail, "vlfLoadHeader", "chunk \"%.4s\" cannot be read\n", file->nextChunkId);
        return false;
    }
    text[size] = '\0';
    // The old string is freed only once the new one is complete, so a failed read keeps it. If a
    // chunk id occurs twice, the later string wins.
    xqvFree(*target);
    *target = text;
    return true;
}

// A null or empty string writes no chunk and counts as success. The stored size leaves out the
// terminator, which readStringChunk adds again: "abc" gives size 3.
bool writeStringChunk(VelmorinFile *file, const char *chunkId, const char *text)
{
    if (text == nullptr || text[0] == '\0') return true;
    const size_t length = strlen(text);
    if (length > INT32_MAX) return false;
    return velmorin::vlf::writeChunkHead(file, chunkId, static_cast<long>(length)) &&
           qvFWriteBytes(text, static_cast<long>(length), file->fp) == static_cast<long>(length);
}

} // namespace

namespace velmorin::vlf {

bool isOpen(const VelmorinFile *file)
{
    return file != nullptr && file->fp != nullptr;
}

// Then::nextChunk gives up the current chunk alone and makes the one behind it pending. Then::fail
// drops the pending chunk and sets failed, after which the chunk-reading functions return at once.
void refuse(VelmorinFile *file, Then then, const char *caller, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // The arguments may point into nextChunkId, so the text has to be built before the pending
    // chunk is cleared or replaced below.
    qvVSPrintf(text, sizeof text, format, args);
    va_end(args);
    qvWarning("%s: %s", caller, text);
    if (then == Then::nextChunk) {
        // This can come back here with Then::fail if the next chunk cannot be reached. That branch
        // does not move, so the recursion ends.
        moveToNextChunk(file);
    } else {
        clearPending(file);
        file->failed = QV_TRUE;
    }
}

bool readChunkInfo(VelmorinFile *file)
{
    clearPending(file);
    const int64_t left = bytesLeft(file);
    // Nothing left is the regular end and sets no failure; 1 to 7 bytes are a broken head and do.
    if (left == 0) return false;
    if (left < chunkHeadSize) {
        refuse(file, Then::fail, "vlfLoadChunkInfo", "%ld bytes at the end of the file are not a chunk\n",
                   static_cast<long>(left));
        return false;
    }
    char id[4];
    long size = 0;
    if (qvFReadBytes(id, 4, file->fp) != 4 || qvFReadLong32(&size, 1, file->swapFlag, file->fp) != 1) {
        refuse(file, Then::fail, "vlfLoadChunkInfo", "a chunk header cannot be read\n");
        return false;
    }
    // A zero first byte would look like no pending chunk, and a later one would cut the id short
    // where it is used as a string.
    if (memchr(id, '\0', sizeof id) != nullptr) {
        refuse(file, Then::fail, "vlfLoadChunkInfo", "a chunk id holds a zero byte\n");
        return false;
    }
    memcpy(file->nextChunkId, id, sizeof id);
    file->nextChunkSize = size;
    file->nextChunkOffset = qvFTell64(file->fp);
    return true;
}

// Steps from the start of the body, not from the current position, so it does not matter how much
// of the body was read. With fileSize 100 and offset 60, size 40 leads to position 100 and no
// pending chunk, while 41 is refused. Callers see the outcome in nextChunkId and failed.
void moveToNextChunk(VelmorinFile *file)
{
    const long size = file->nextChunkSize;
    if (size < 0 || size > file->fileSize - file->nextChunkOffset) {
        refuse(file, Then::fail, "vlfLoadChunkInfo", "chunk \"%.4s\" of %ld bytes does not fit in the file\n",
                   file->nextChunkId, size);
        return;
    }
    if (qvFSeek64(file->fp, file->nextChunkOffset + size, SEEK_SET) != 0) {
        refuse(file, Then::fail, "vlfLoadChunkInfo", "cannot move to the chunk behind \"%.4s\"\n", file->nextChunkId);
        return;
    }
    readChunkInfo(file);
}

// Shorter ids are padded with spaces and longer ones cut, so no zero byte gets in, which
// readChunkInfo would refuse.
bool writeChunkHead(VelmorinFile *file, const char *chunkId, long size)
{
    char id[4] = {' ', ' ', ' ', ' '};
    memcpy(id, chunkId, strnlen(chunkId, 4));
    return qvFWriteBytes(id, 4, file->fp) == 4 && qvFWriteLong32(&size, 1, file->swapFlag, file->fp) == 1;
}

} // namespace velmorin::vlf

// Only the first letter of mode counts. A file opened for reading comes back with its position
// behind formatId, where vlfLoadHeader goes on.
VelmorinFile *vlfOpen(const char *filename, const char *mode)
{
    if (filename == nullptr || filename[0] == '\0' || mode == nullptr) return nullptr;
    const bool writing = mode[0] == 'w';
    if (!writing && mode[0] != 'r') return nullptr;

    std::unique_ptr<qv::AtomicFile> output;
    FILE *fp = nullptr;
    if (writing) {
        output = std::make_unique<qv::AtomicFile>();
        if (output->open(filename, nullptr)) fp = output->stream();
    } else {
        fp = fopen(filename, "rb");
    }
    if (fp == nullptr) {
        qvWarning("Cannot open file: %s\n", filename);
        return nullptr;
    }
    auto *file = static_cast<VelmorinFile *>(xqvMalloc(sizeof(VelmorinFile)));
    if (file == nullptr) {
        // When writing, the stream belongs to output, whose unique_ptr cleans up on return; only
        // the fopen stream is closed by hand.
        if (!writing) fclose(fp);
        return nullptr;
    }
    *file = VelmorinFile{};
    file->fp = fp;
    // The file object owns the output from here on, so the error paths below go through vlfClose.
    file->output = output.release();
    file->headerSize = 8;
    file->numChannel = 1;
    file->samplingFrequency = 8000;
    file->writing = writing;
    if (!writing) {
        // Measuring comes first because it moves the position and because the chunk checks compare
        // with fileSize.
        if (!measureFile(fp, &file->fileSize)) {
            qvWarning("Cannot tell the size of file: %s\n", filename);
            vlfClose(file);
            return nullptr;
        }
        if (!readFileHead(file, filename)) {
            vlfClose(file);
            return nullptr;
        }
    }
    return file;
}

// Frees a non-null file object even when it returns QV_FALSE, so the pointer must not be used
// again. For a file opened for reading, failed does not change the result.
qvBool vlfClose(VelmorinFile *file)
{
    if (file == nullptr) return QV_FALSE;
    bool closed = true;
    int reason = 0;
    if (file->output != nullptr) {
        const std::unique_ptr<qv::AtomicFile> output(static_cast<qv::AtomicFile *>(file->output));
        closed = !file->failed && output->commit();
        // The error code is copied out because output is destroyed at the end of this block,
        // before the warning uses the code.
        reason = output->error();
    } else if (file->fp != nullptr) {
        fclose(file->fp);
    }
    if (!closed) {
        qvWarning("vlfClose: the parameter file cannot be completed%s%s\n", reason != 0 ? ": " : "",
                  reason != 0 ? strerror(reason) : "");
    }
    xqvFree(file->chunkList);
    xqvFree(file->nextFile);
    _xqvFree(file);
    return closed ? QV_TRUE : QV_FALSE;
}

qvBool vlfSetNextFile(VelmorinFile *file, const char *nextFile)
{
    if (!isOpen(file) || nextFile == nullptr || nextFile[0] == '\0') return QV_FALSE;
    xqvFree(file->nextFile);
    file->nextFile = xqvStrClone(nextFile);
    return QV_TRUE;
}

// The string stays owned by the file: a later vlfSetNextFile, vlfLoadHeader or vlfClose can free
// it.
const char *vlfGetNextFile(VelmorinFile *file)
{
    return isOpen(file) ? file->nextFile : nullptr;
}

qvBool vlfSetChunkList(VelmorinFile *file, const char *chunkList)
{
    if (!isOpen(file)) return QV_FALSE;
    xqvFree(file->chunkList);
    if (chunkList != nullptr) file->chunkList = xqvStrClone(chunkList);
    return QV_TRUE;
}

const char *vlfGetChunkList(VelmorinFile *file)
{
    return isOpen(file) ? file->chunkList : nullptr;
}

// Stores whether numbers are swapped against this machine's order: on a little-endian machine, 1
// gives big-endian data. Values other than 1 turn swapping off. On a file being read, this
// replaces what the byte-order mark said.
qvBool vlfSetEndian(VelmorinFile *file, int bigEndianFlag)
{
    if (!isOpen(file)) return QV_FALSE;
    file->swapFlag = bigEndianFlag == 1;
    return QV_TRUE;
}

qvBool vlfGetEndian(VelmorinFile *file, int *bigEndianFlag)
{
    if (!isOpen(file) || bigEndianFlag == nullptr) return QV_FALSE;
    *bigEndianFlag = file->swapFlag ? 1 : 0;
    return QV_TRUE;
}

qvBool vlfWriteHeader(VelmorinFile *file, double samplingFrequency)
{
    if (!isOpen(file) || !file->writing) return QV_FALSE;
    const double rounded = qvRound(samplingFrequency);
    // NaN has to be caught by isfinite, since both comparisons are false for it. A rate that
    // rounds to 0 is refused, as vlfLoadHeader would not accept it.
    if (!std::isfinite(rounded) || rounded < 1.0 || rounded > INT32_MAX) {
        qvWarning("vlfWriteHeader: sampling frequency %f cannot be stored\n", samplingFrequency);
        file->failed = QV_TRUE;
        return QV_FALSE;
    }
    file->samplingFrequency = static_cast<long>(rounded);
    // The mark is chosen here and written raw; swapping it once more would turn it back and make
    // readFileHead misjudge the file.
    const uint16_t mark = file->swapFlag ? swappedByteOrderMark : byteOrderMark;
    const short formatId = static_cast<short>(file->formatId);
    FILE *fp = file->fp;
    const int swap = file->swapFlag;
    const bool written = qvFWriteBytes(magic, 4, fp) == 4 && qvFWriteUInt16Raw(&mark, 1, fp) == 1 &&
                         qvFWriteLong32(&file->headerSize, 1, swap, fp) == 1 &&
                         qvFWriteShort(&formatId, 1, swap, fp) == 1 &&
                         qvFWriteShort(&file->numChannel, 1, swap, fp) == 1 &&
                         qvFWriteLong32(&file->samplingFrequency, 1, swap, fp) == 1 &&
                         writeStringChunk(file, "CHKL", file->chunkList) &&
                         writeStringChunk(file, "NXFL", file->nextFile);
    if (!written) {
        qvDebug(50, "vlfWriteHeader", "write failed\n");
        file->failed = QV_TRUE;
    }
    return written ? QV_TRUE : QV_FALSE;
}

// Goes on where readFileHead stopped, so it belongs directly after vlfOpen. QV_TRUE means that a
// chunk other than a string chunk is pending. A file that ends after its strings gives QV_FALSE
// without setting failed, although the strings and the sampling frequency are stored.
qvBool vlfLoadHeader(VelmorinFile *file, double *samplingFrequency)
{
    if (!isOpen(file) || file->writing || file->failed) return QV_FALSE;
    short numChannel = 0;
    long fs = 0;
    if (qvFReadShort(&numChannel, 1, file->swapFlag, file->fp) != 1 ||
        qvFReadLong32(&fs, 1, file->swapFlag, file->fp) != 1) {
        refuse(file, Then::fail, "vlfLoadHeader", "the header is cut short\n");
        return QV_FALSE;
    }
    if (fs <= 0) {
        refuse(file, Then::fail, "vlfLoadHeader", "sampling frequency %ld is not positive\n", fs);
        return QV_FALSE;
    }
    file->numChannel = numChannel;
    file->samplingFrequency = fs;
    if (samplingFrequency != nullptr) *samplingFrequency = static_cast<double>(fs);

    // Each string chunk read moves the position on by at least its 8-byte
    // head, so the loop ends.
    while (readChunkInfo(file)) {
        char **target = nullptr;
        if (memcmp(file->nextChunkId, "CHKL", 4) == 0) {
            target = &file->chunkList;
        } else if (memcmp(file->nextChunkId, "NXFL", 4) == 0) {
            target = &file->nextFile;
        } else {
            qvDebug(10, "vlfLoadHeader", "nextChunkId = %s, nextChunkSize = %ld\n", file->nextChunkId,
                    file->nextChunkSize);
            return QV_TRUE;
        }
        if (!readStringChunk(file, target)) return QV_FALSE;
    }
    return QV_FALSE;
}

// Hands out the stored head without reading from the file, so it can be repeated. chunkId needs
// room for five characters.
qvBool vlfLoadChunkInfo(VelmorinFile *file, char *chunkId, long *chunkSize)
{
    if (!isOpen(file) || file->failed || file->nextChunkId[0] == '\0') return QV_FALSE;
    if (chunkId != nullptr) qvStrCopy(chunkId, 5, file->nextChunkId);
    if (chunkSize != nullptr) *chunkSize = file->nextChunkSize;
    return QV_TRUE;
}

// Skips from the current position: the full chunk size is right only while nothing of the body has
// been read.
qvBool vlfSkipChunk(VelmorinFile *file, long chunkSize)
{
    if (!isOpen(file) || file->failed || file->nextChunkId[0] == '\0') return QV_FALSE;
    const int64_t left = bytesLeft(file);
    if (chunkSize < 0 || chunkSize > left) {
        refuse(file, Then::fail, "vlfSkipChunk", "cannot skip %ld bytes with %ld bytes left\n", chunkSize,
                   static_cast<long>(left));
        return QV_FALSE;
    }
    if (qvFSeek64(file->fp, chunkSize, SEEK_CUR) != 0) {
        refuse(file, Then::fail, "vlfSkipChunk", "cannot skip %ld bytes\n", chunkSize);
        return QV_FALSE;
    }
    // The result covers the skip alone; whether another chunk follows shows in vlfLoadChunkInfo.
    readChunkInfo(file);
    return QV_TRUE;
}
