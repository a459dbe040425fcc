// Fuzz target of the PostScript string writer: the first byte chooses the
// locale (Shift_JIS, EUC-JP, UTF-8 Japanese, or none) and the alignment, the
// rest is the text. What the string writes must be whole lines of PostScript
// without control bytes, with every literal string closed on its line and
// every hexadecimal string made of byte pairs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/output/qvPSFile.h"

namespace {

constexpr const char *locales[] = {"ja_JP.SJIS", "ja_JP.eucJP", "ja_JP.UTF-8", "C"};

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Checks one line: literal strings balanced with their escapes, hexadecimal
// strings of two-digit bytes.
void checkLine(const std::string &line)
{
    if (!line.empty() && line[0] == '%') abort(); // a structure comment
    for (size_t i = 0; i < line.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F) abort();
        if (c == '(') {
            int depth = 1;
            for (i++; i < line.size() && depth > 0; i++) {
                if (line[i] == '\\') {
                    i++;
                    if (i >= line.size()) abort();
                } else if (line[i] == '(') {
                    depth++;
                } else if (line[i] == ')') {
                    depth--;
                }
            }
            if (depth != 0) abort();
            i--;
        } else if (c == '<') {
            size_t digits = 0;
            for (i++; i < line.size() && line[i] != '>'; i++) {
                if (line[i] == ' ') {
                    if (digits != 2) abort();
                    digits = 0;
                } else if (isHex(line[i])) {
                    digits++;
                } else {
                    abort();
                }
            }
            if (i >= line.size() || digits != 2) abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    // The drawing goes to memory to be read back.
    char *buffer = nullptr;
    size_t length = 0;
    FILE *memory = open_memstream(&buffer, &length);
    qvPSFile ps = qvPSOpenStream(memory, 170, 257, QV_PS_TOP_DOWN);
    if (ps == nullptr) abort();
    qvPSSetLocale(ps, locales[data[0] % 4]);
    qvPSSetTextAlignment(ps, (data[0] >> 2) % 3);
    qvPSBeginDocument(ps);
    fflush(ps->fp);
    const size_t start = length;
    const int drawn = qvPSDrawString(ps, 10, 10, text.c_str());
    fflush(ps->fp);
    const std::string written(buffer + start, length - start);
    qvPSCloseFile(ps);
    fclose(memory);
    free(buffer);
    if (drawn != (text.c_str()[0] != '\0')) abort();
    if (!written.empty() && written.back() != '\n') abort();
    size_t from = 0;
    for (size_t end = written.find('\n'); end != std::string::npos; end = written.find('\n', from)) {
        checkLine(written.substr(from, end - from));
        from = end + 1;
    }
    return 0;
}
