#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/qvDebug.h"
#include "base/qvThread.h"
#include "toolkit/core/kanjiText.h"
#include "toolkit/core/qvKanji.h"

namespace qv::toolkit {
namespace {

constexpr const char *sjisCharset = "CP932";
constexpr const char *eucCharset = "EUC-JP";
constexpr const char *jisWriteCharset = "ISO-2022-JP";
// Reads JIS X 0201 katakana (ESC ( I) as well as what ISO-2022-JP holds.
constexpr const char *jisReadCharset = "ISO-2022-JP-3";
constexpr const char *utf8Charset = "UTF-8";

// The process-wide "qvKanji" lock, opened at the first conversion and closed
// by an exit callback; guard keeps its opening and closing apart.
std::mutex guard;
void *kanjiLock = nullptr;

// What the previous conversions left in force.
bool lastReadUtf8 = false;
int lastWritten = QV_KANJI_CODE_JIS;
int detected = QV_KANJI_CODE_NONE;

void closeKanjiLock(void *)
{
    std::lock_guard<std::mutex> hold(guard);
    if (kanjiLock == nullptr) return;
    qvLockMutex(kanjiLock);
    closeKanjiConverters();
    qvUnlockMutex(kanjiLock);
    qvDestroyMutex(kanjiLock);
    kanjiLock = nullptr;
}

// Holds the kanji lock for a scope.
class KanjiLock {
public:
    KanjiLock()
    {
        {
            std::lock_guard<std::mutex> hold(guard);
            if (kanjiLock == nullptr) {
                kanjiLock = qvCreateMutex("qvKanji");
                qvAddExitCallback(closeKanjiLock, nullptr);
            }
            lock_ = kanjiLock;
        }
        qvLockMutex(lock_);
    }
    ~KanjiLock() { qvUnlockMutex(lock_); }
    KanjiLock(const KanjiLock &) = delete;
    KanjiLock &operator=(const KanjiLock &) = delete;

private:
    void *lock_;
};

bool widensOutput(int code)
{
    return code != QV_KANJI_CODE_SJIS && code != QV_KANJI_CODE_UTF8;
}

const char *writerOf(int code)
{
    switch (code) {
    case QV_KANJI_CODE_EUC:
    case QV_KANJI_CODE_EUC_WIDE: return eucCharset;
    case QV_KANJI_CODE_SJIS:
    case QV_KANJI_CODE_SJIS_WIDE: return sjisCharset;
    case QV_KANJI_CODE_UTF8: return utf8Charset;
    default: return jisWriteCharset;
    }
}

// 0 for a text with escape sequences, 1 for other non-ASCII text, -1 for
// plain ASCII: what the JIS-or-EUC reader tells apart.
int jisOrEuc(std::string_view text)
{
    int found = QV_KANJI_CODE_NONE;
    for (char c : text) {
        if (c == '\x1B') return QV_KANJI_CODE_JIS;
        if (static_cast<unsigned char>(c) >= 0x80) found = QV_KANJI_CODE_EUC;
    }
    return found;
}

// The reader for an input code (detecting when it is -1); sets `detected`
// (-1 for plain ASCII, which every reader reads alike).
const char *readerFor(int code, std::string_view text)
{
    switch (code) {
    case QV_KANJI_CODE_UTF8: detected = QV_KANJI_CODE_NONE; return utf8Charset;
    case QV_KANJI_CODE_NONE: detected = detectKanjiCode(text); break;
    case QV_KANJI_CODE_SJIS:
    case QV_KANJI_CODE_SJIS_WIDE:
        detected = jisOrEuc(text) == QV_KANJI_CODE_NONE ? QV_KANJI_CODE_NONE : QV_KANJI_CODE_SJIS;
        break;
    default: detected = jisOrEuc(text); break;
    }
    switch (detected) {
    case QV_KANJI_CODE_JIS: return jisReadCharset;
    case QV_KANJI_CODE_EUC: return eucCharset;
    case QV_KANJI_CODE_SJIS: return sjisCharset;
    default: return utf8Charset;
    }
}

struct Route {
    int input;
    int output;
};

// Resolves -1 codes from what the previous calls left in force.
Route resolve(int inputCode, int outputCode)
{
    Route route{inputCode, outputCode};
    if (route.input == QV_KANJI_CODE_NONE && lastReadUtf8) route.input = QV_KANJI_CODE_UTF8;
    if (route.output == QV_KANJI_CODE_NONE) route.output = lastWritten;
    lastReadUtf8 = route.input == QV_KANJI_CODE_UTF8;
    lastWritten = route.output;
    return route;
}

// The pivot text: the input read as UTF-8, prepared for the output's writer.
std::string pivotOf(const char *input, Route route)
{
    const std::string_view text(input);
    std::string pivot;
    convertCharsetLossy(readerFor(route.input, text), utf8Charset, text, pivot);
    if (widensOutput(route.output)) widenKatakana(pivot);
    const char *writer = writerOf(route.output);
    if (writer == eucCharset || writer == jisWriteCharset) useJisCodePoints(pivot);
    return pivot;
}

// The whole characters of a UTF-8 text, as the byte offsets where each ends.
std::vector<size_t> characterEnds(const std::string &utf8)
{
    std::vector<size_t> ends;
    for (size_t i = 0; i < utf8.size(); i++) {
        if (i + 1 == utf8.size() || (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) != 0x80) ends.push_back(i + 1);
    }
    return ends;
}

// The longest output of whole characters that is shorter than limit bytes,
// found by halving over the pivot's characters.
void fitOutput(const std::string &pivot, const char *writer, size_t limit, std::string &output)
{
    if (output.size() < limit) return;
    const std::vector<size_t> ends = characterEnds(pivot);
    size_t low = 0;
    size_t high = ends.size();
    std::string best;
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        std::string candidate;
        convertCharsetLossy(utf8Charset, writer, std::string_view(pivot.data(), ends[middle - 1]), candidate);
        if (candidate.size() < limit) {
            low = middle;
            best.swap(candidate);
        } else {
            high = middle - 1;
        }
    }
    output.swap(best);
}

int detectedAnswer()
{
    if (detected != QV_KANJI_CODE_NONE) return detected;
    return lastWritten == QV_KANJI_CODE_UTF8 ? QV_KANJI_CODE_UTF8 : QV_KANJI_CODE_NONE;
}

int answerFor(Route route)
{
    if (route.input == QV_KANJI_CODE_UTF8) return route.input;
    if (route.input == QV_KANJI_CODE_SJIS && route.output == QV_KANJI_CODE_UTF8 &&
        detected == QV_KANJI_CODE_NONE)
        return route.input;
    return detectedAnswer();
}

// One conversion under the lock; the output stays shorter than limit bytes.
int convert(const char *input, int inputCode, int outputCode, std::string &output, size_t limit)
{
    if (input == nullptr) input = "";
    KanjiLock hold;
    const Route route = resolve(inputCode, outputCode);
    if (route.input == route.output && route.input != QV_KANJI_CODE_NONE) {
        output.assign(input, strnlen(input, limit - 1));
        return route.input;
    }
    const std::string pivot = pivotOf(input, route);
    const char *writer = writerOf(route.output);
    convertCharsetLossy(utf8Charset, writer, pivot, output);
    fitOutput(pivot, writer, limit, output);
    return answerFor(route);
}

} // namespace

int convertKanjiText(const char *input, int inputCode, int outputCode, std::string &output)
{
    return convert(input, inputCode, outputCode, output, SIZE_MAX);
}

} // namespace qv::toolkit

int qvConvertKanjiCode(const char *input, char *output, int size, int input_code, int output_code)
{
    const bool room = output != nullptr && size > 0;
    std::string converted;
    const int answer =
        qv::toolkit::convert(input, input_code, output_code, converted, room ? static_cast<size_t>(size) : 1);
    if (room) {
        memcpy(output, converted.data(), converted.size());
        output[converted.size()] = '\0';
    }
    return answer;
}

int qvGetDetectedKanjiCode(void)
{
    qv::toolkit::KanjiLock hold;
    return qv::toolkit::detectedAnswer();
}
