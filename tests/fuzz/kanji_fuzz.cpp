// Fuzz target of the kanji front end: the first three bytes choose the input
// code, the output code and the output size (1 to 256), the rest is the text.
// The output must stay within its size and end in a zero; UTF-8 written from
// a Japanese encoding must be valid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/utf8Check.h"
#include "toolkit/core/qvKanji.h"

namespace {

constexpr int codes[] = {-1, 0, 1, 2, 3, 4, 5, 10};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    const int input = codes[data[0] % 8];
    const int output = codes[data[1] % 8];
    const int room = 1 + data[2];
    const std::string text(reinterpret_cast<const char *>(data + 3), size - 3);
    std::vector<char> buffer(static_cast<size_t>(room) + 16, '#');
    qvConvertKanjiCode(text.c_str(), buffer.data(), room, input, output);
    if (memchr(buffer.data(), '\0', static_cast<size_t>(room)) == nullptr) abort();
    for (size_t i = static_cast<size_t>(room); i < buffer.size(); i++) {
        if (buffer[i] != '#') abort();
    }
    if (output == 10 && input >= 0 && input <= 5 &&
        !isValidUtf8(buffer.data()))
        abort();
    return 0;
}
