// The kanji front end against a bare iconv call on the same 1 MB of mixed
// Shift_JIS text (kanji, kana, ASCII): the ratio is what detection, the
// Unicode pivot, the widening pass and the lock add.
#include <iconv.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "toolkit/qvKanji.h"

namespace {

// "漢字とかなとカナ、" in Shift_JIS, then ASCII.
const std::string piece = "\x8A\xBF\x8E\x9A\x82\xC6\x82\xA9\x82\xC8\x82\xC6\x83\x4A\x83\x69\x81\x41 ASCII text 123. ";

std::string mixedText()
{
    std::string text;
    while (text.size() + piece.size() < (1 << 20)) text += piece;
    return text;
}

void frontEnd(benchmark::State &state, int inputCode)
{
    const std::string text = mixedText();
    std::vector<char> output(text.size() * 2);
    for (auto _ : state) {
        qvConvertKanjiCode(text.c_str(), output.data(), static_cast<int>(output.size()), inputCode, 1);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void KanjiFrontEnd(benchmark::State &state)
{
    frontEnd(state, 2);
}

void KanjiFrontEndDetecting(benchmark::State &state)
{
    frontEnd(state, -1);
}

void BareIconv(benchmark::State &state)
{
    const std::string text = mixedText();
    std::vector<char> output(text.size() * 2);
    iconv_t cd = iconv_open("EUC-JP", "CP932");
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(text.data());
        size_t left = text.size();
        char *out = output.data();
        size_t room = output.size();
        iconv(cd, &in, &left, &out, &room);
        benchmark::DoNotOptimize(output.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(KanjiFrontEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(KanjiFrontEndDetecting)->Unit(benchmark::kMillisecond);
BENCHMARK(BareIconv)->Unit(benchmark::kMillisecond);
