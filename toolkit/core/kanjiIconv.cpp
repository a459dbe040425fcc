#include <iconv.h>

#include <cerrno>
#include <map>
#include <string>
#include <utility>

#include "toolkit/core/kanjiText.h"

namespace {

// Converters opened by earlier calls, reused while the kanji lock is held,
// closed at exit at the latest.
class Converters : public std::map<std::pair<std::string, std::string>, iconv_t> {
public:
    Converters() = default;
    Converters(const Converters &) = delete;
    Converters &operator=(const Converters &) = delete;
    ~Converters() { closeAll(); }

    void closeAll()
    {
        for (auto &entry : *this) iconv_close(entry.second);
        clear();
    }
};

Converters &openConverters()
{
    static Converters converters;
    return converters;
}

iconv_t converterFor(const char *from, const char *to)
{
    auto &converters = openConverters();
    const auto key = std::make_pair(std::string(from), std::string(to));
    const auto found = converters.find(key);
    if (found != converters.end()) return found->second;
    const iconv_t cd = iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) converters.emplace(key, cd);
    return cd;
}

// Length of the UTF-8 character that begins with lead (1 for a stray byte).
size_t utf8Length(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Runs iconv on the whole input (or, with a null input, flushes the shift
// state), growing output as needed (by half the input at first: Japanese
// double-byte characters take three bytes in UTF-8). Returns false at a byte the converter
// refuses, with in and left at that byte.
bool run(iconv_t cd, char **in, size_t *left, std::string &output)
{
    for (;;) {
        const size_t used = output.size();
        output.resize(used + (left != nullptr ? *left + *left / 2 : 0) + 16);
        char *out = output.data() + used;
        size_t room = output.size() - used;
        const size_t result = iconv(cd, in, left, &out, &room);
        output.resize(output.size() - room);
        if (result != static_cast<size_t>(-1)) return true;
        if (errno != E2BIG) return false;
    }
}

} // namespace

namespace qv::toolkit {

void convertCharsetLossy(const char *from, const char *to, std::string_view input, std::string &output)
{
    output.clear();
    const iconv_t cd = converterFor(from, to);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Encoding a (valid) UTF-8 text, or reading a text into UTF-8.
    const bool encoding = std::string_view(from) == "UTF-8" && std::string_view(to) != "UTF-8";
    char *in = const_cast<char *>(input.data());
    size_t left = input.size();
    while (!run(cd, &in, &left, output)) {
        // Skip the refused input: one byte of a foreign text, one whole
        // character of UTF-8 (a character the target cannot hold).
        const size_t skip = encoding ? utf8Length(static_cast<unsigned char>(*in)) : 1;
        const size_t taken = skip < left ? skip : left;
        in += taken;
        left -= taken;
        if (encoding) {
            // Through the converter: a stateful target (JIS) shifts back first.
            char question[] = "?";
            char *q = question;
            size_t one = 1;
            run(cd, &q, &one, output);
        } else {
            output += '?';
        }
    }
    run(cd, nullptr, nullptr, output);
}

void closeKanjiConverters()
{
    openConverters().closeAll();
}

} // namespace qv::toolkit
