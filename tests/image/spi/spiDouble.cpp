// A Susie plug-in for the tests, built in three variations (SPI_VARIANT):
//   1 "a_alpha":   input plug-in for "*.sa", accepting files tagged "SPIA";
//                  a second pair whose filter is 1500 characters long;
//   2 "b_jpeg":    input plug-in for "*.jpg;*.jpeg", accepting any "SPI" tag;
//   3 "c_archive": an archive plug-in ("00AM"), to be refused.
// It reads files of its own making: a tag,
// then the information handle and the bits handle, each as its byte count in
// the file, the count of bytes the handle gets, and the bytes:
//   tag[4] | u32 info_len | u32 info_handle | info | u32 bits_len | u32 bits_handle | bits
// A handle shorter than its bytes holds their beginning; a longer one is
// zero-filled.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/image/qvSusie.h"

namespace {

#if SPI_VARIANT == 1
#define SPI_VERSION "00IN"
#define SPI_FILTERS "*.sa"
#define SPI_TYPE "Alpha"
#define SPI_TAG "SPIA"
#elif SPI_VARIANT == 2
#define SPI_VERSION "00IN"
#define SPI_FILTERS "*.jpg;*.jpeg"
#define SPI_TYPE "JPEG"
#define SPI_TAG "SPI"
#else
#define SPI_VERSION "00AM"
#define SPI_FILTERS "*.lzh"
#define SPI_TYPE "Archive"
#define SPI_TAG "SPI"
#endif

bool readFile(const char *name, std::vector<unsigned char> &bytes)
{
    FILE *stream = fopen(name, "rb");
    if (stream == nullptr) return false;
    unsigned char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, stream)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(stream);
    return true;
}

uint32_t u32At(const std::vector<unsigned char> &bytes, size_t offset)
{
    uint32_t value = 0;
    if (offset + 4 <= bytes.size()) memcpy(&value, bytes.data() + offset, 4);
    return value;
}

void *handleOf(const std::vector<unsigned char> &bytes, size_t offset, size_t length, size_t size)
{
    auto *block = static_cast<unsigned char *>(calloc(1, QV_SUSIE_HANDLE_HEADER + size + 1));
    const uint64_t count = size;
    memcpy(block, &count, sizeof count);
    const size_t copy = std::min({length, size, bytes.size() > offset ? bytes.size() - offset : 0});
    if (copy > 0) memcpy(block + QV_SUSIE_HANDLE_HEADER, bytes.data() + offset, copy);
    return block;
}

int answer(const char *text, char *buffer, int size)
{
    const int length = static_cast<int>(strlen(text));
    // Like many plug-ins: the text is copied whole up to the buffer's size
    // and its length answered, without room for a terminator.
    memcpy(buffer, text, static_cast<size_t>(std::min(length, size)));
    return length;
}

} // namespace

extern "C" {

int GetPluginInfo(int number, char *buffer, int size)
{
    switch (number) {
    case 0: return answer(SPI_VERSION, buffer, size);
    case 2: return answer(SPI_FILTERS, buffer, size);
    case 3: return answer(SPI_TYPE, buffer, size);
#if SPI_VARIANT == 1
    case 4: return answer(("*." + std::string(1498, 'a')).c_str(), buffer, size);
    case 5: return answer("Long", buffer, size);
#endif
    default: return 0;
    }
}

int IsSupported(const char *, void *data)
{
    return memcmp(data, SPI_TAG, strlen(SPI_TAG)) == 0 ? 1 : 0;
}

int GetPictureInfo(const char *name, intptr_t, unsigned int, qvSusiePictureInfo *info)
{
    std::vector<unsigned char> bytes;
    if (!readFile(name, bytes) || bytes.size() < 12 + 16) return 1;
    memset(info, 0, sizeof *info);
    int32_t width, height;
    uint16_t depth;
    memcpy(&width, bytes.data() + 12 + 4, 4);
    memcpy(&height, bytes.data() + 12 + 8, 4);
    memcpy(&depth, bytes.data() + 12 + 14, 2);
    info->width = width;
    info->height = height;
    info->color_depth = static_cast<int16_t>(depth);
    info->text_handle = handleOf(bytes, 0, 0, 8);
    return 0;
}

int GetPicture(const char *name, intptr_t, unsigned int, void **info_handle, void **bits_handle,
               qvSusieProgressFunc progress, intptr_t data)
{
    std::vector<unsigned char> bytes;
    if (!readFile(name, bytes)) return 1;
    const uint32_t infoLength = u32At(bytes, 4);
    const uint32_t infoSize = u32At(bytes, 8);
    const size_t bitsAt = 12 + static_cast<size_t>(infoLength);
    const uint32_t bitsLength = u32At(bytes, bitsAt);
    const uint32_t bitsSize = u32At(bytes, bitsAt + 4);
    *info_handle = handleOf(bytes, 12, infoLength, infoSize);
    *bits_handle = handleOf(bytes, bitsAt + 8, bitsLength, bitsSize);
    if (progress != nullptr) progress(1, 1, data);
    return 0;
}

} // extern "C"
