// The values the tool's options may take: every number is finite and within
// what its meaning allows and what the engine can hold, and an option that
// needs a value does not take the next option's name as one. A run with any
// other value ends before any work with "velmorin: wrong value for -x: v".
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/qvBase.h"
#include "main/velmorinTool.h"

namespace {

// A closed interval, or one open at its low end ("positive"); with orNone,
// 0 stands for no value and passes too, and so does any negative value of a
// setup file, which holds -1 for an option that was not given.
struct Range {
    const char *flag;
    double low, high;
    bool lowOpen;
    bool orNone = false;
};

using namespace velmorin::limits;

// Where a value comes from.
enum class Source { commandLine, setupFile };

// The engine's limits for conversion factors.
constexpr double factorLow = lowestFactor, factorHigh = highestFactor;

// Numeric options without an entry only need to be finite numbers: -bench
// has a message of its own for counts below 1, and thresholds, exponents and
// coefficients take any value unless the engine cannot use it.
const Range ranges[] = {
    {"-f", velmorinMinSamplingFrequency, velmorinMaxSamplingFrequency, false},
    {"-b", 8, 64, false},
    {"-frame", 0, velmorinLongestFrameMs, true},
    {"-shift", 0, velmorinLongestFrameMs, true},
    {"-f0shift", 0, velmorinLongestFrameMs, true},
    {"-apshift", 0, velmorinLongestFrameMs, true},
    {"-fftl", 1, velmorinMaxFFTLength, false},
    // 0: the tool's FFT length.
    {"-apfftl", 2, velmorinMaxFFTLength, false, true},
    {"-lf0", lowestF0, highestF0, false},
    {"-uf0", lowestF0, highestF0, false},
    {"-pc", factorLow, factorHigh, false},
    {"-fc", factorLow, factorHigh, false},
    {"-tc", factorLow, factorHigh, false},
    {"-gc", factorLow, factorHigh, false},
    {"-sd", 0, 1000, false},
    {"-bw", 0, velmorinMaxSamplingFrequency, true},
    {"-cornf", 0, velmorinMaxSamplingFrequency, false},
    {"-delfrac", 0, 100, false},
    {"-nfs", 100, velmorinMaxSamplingFrequency, false},
    {"-cpo", 1, mostChannelsPerOctave, false},
    {"-nhe", 1, mostHarmonics, false},
    {"-nhr", 1, mostHarmonics, false},
    {"-cbf0", 0, longestWindowPeriods, true},
    {"-lf0lim", lowestF0, highestF0, false},
    // The spectrogram's window spans -cb periods of the F0 (twice as many
    // for version 8): below half a period it takes in less than a pulse,
    // and the output fades towards silence.
    {"-cb", 0.5, longestWindowPeriods, false},
    {"-cand", 1, mostCandidates, false},
    // The ids of the second generation's engines end at 29999; above they
    // name first-generation engines, which -kv does not choose. Ids below 8
    // name no engine, which the engine choice reports.
    {"-kv", std::numeric_limits<double>::lowest(), 29999, false},
    // Kevrani smoothing weighs the spectrum at -f0, 0 and +f0 by q, 1 - 2q
    // and q: up to 0.5 no weight is negative, and from -0.5 the negative
    // ones stay within a quarter of the centre's. Far beyond, the smoothed
    // power turns negative or overflows and the output falls silent.
    {"-ksc", -0.5, 0.5, false},
    {"-asm", 0, mostSideLags, false},
};

const Range *rangeOf(const char *flag)
{
    for (const Range &range : ranges) {
        if (std::strcmp(range.flag, flag) == 0) return &range;
    }
    return nullptr;
}

int kindOf(const qvOptionRec &option) { return option.type & 0xff; }

bool isNumeric(const qvOptionRec &option)
{
    const int kind = kindOf(option);
    return kind == QV_TYPE_INT || kind == QV_TYPE_LONG || kind == QV_TYPE_DOUBLE;
}

bool within(const Range *range, double value, Source source)
{
    if (!std::isfinite(value)) return false;
    if (range == nullptr) return true;
    if (range->orNone && (value == 0.0 || (source == Source::setupFile && value < 0.0))) return true;
    if (range->lowOpen ? value <= range->low : value < range->low) return false;
    return value <= range->high;
}

// The value of a whole numeric text as the option parser stores it (whole
// numbers in base 10 for integer options); false when the text is not all
// number or does not fit.
bool parseNumber(const qvOptionRec &option, const char *text, double &value)
{
    if (text[0] == '\0' || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char *end = nullptr;
    errno = 0;
    if (kindOf(option) == QV_TYPE_DOUBLE) {
        value = std::strtod(text, &end);
    } else {
        const long number = std::strtol(text, &end, 10);
        if (kindOf(option) == QV_TYPE_INT && (number < INT_MIN || number > INT_MAX)) return false;
        value = static_cast<double>(number);
    }
    return errno == 0 && *end == '\0';
}

// "-q" or "+nr" is an option's name; "-3" and "-" (a standard stream) are not.
bool looksLikeOptionName(const char *text)
{
    if ((text[0] != '-' && text[0] != '+') || text[1] == '\0') return false;
    char *end = nullptr;
    std::strtod(text, &end);
    return *end != '\0';
}

[[noreturn]] void endRun(const std::string &message)
{
    qvError(1, "%s", message.c_str());
    std::exit(1);
}

[[noreturn]] void refuse(const char *flag, const char *text)
{
    endRun(std::string("velmorin: wrong value for ") + flag + ": " + text + "\n");
}

std::string numberText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string valueText(const qvOptionRec &option)
{
    if (kindOf(option) == QV_TYPE_DOUBLE) return numberText(*static_cast<const double *>(option.value));
    char text[64];
    if (kindOf(option) == QV_TYPE_INT) {
        std::snprintf(text, sizeof text, "%d", *static_cast<const int *>(option.value));
    } else {
        std::snprintf(text, sizeof text, "%ld", *static_cast<const long *>(option.value));
    }
    return text;
}

double valueOf(const qvOptionRec &option)
{
    if (kindOf(option) == QV_TYPE_DOUBLE) return *static_cast<const double *>(option.value);
    if (kindOf(option) == QV_TYPE_INT) return *static_cast<const int *>(option.value);
    return static_cast<double>(*static_cast<const long *>(option.value));
}

const qvOptionRec *optionNamed(const qvOptionRec *table, int count, const char *arg)
{
    for (int i = 0; i < count; i++) {
        const qvOptionRec &option = table[i];
        if (std::strcmp(option.flag, arg) == 0 || (option.subflag != nullptr && std::strcmp(option.subflag, arg) == 0))
            return &option;
    }
    return nullptr;
}

void checkValue(const qvOptionRec &option, const char *text)
{
    if (looksLikeOptionName(text)) refuse(option.flag, text);
    if (!isNumeric(option)) return;
    double value = 0.0;
    if (!parseNumber(option, text, value)) refuse(option.flag, text);
    if (!within(rangeOf(option.flag), value, Source::commandLine)) refuse(option.flag, text);
}

} // namespace

void velmorinCheckCommandLine(int argc, const char *const *argv, const qvOptionRec *table, int count)
{
    for (int i = 1; i < argc; i++) {
        const qvOptionRec *option = optionNamed(table, count, argv[i]);
        if (option == nullptr || kindOf(*option) == QV_TYPE_BOOLEAN) continue;
        if (i + 1 >= argc) endRun(std::string("velmorin: missing value for ") + option->flag + "\n");
        checkValue(*option, argv[++i]);
    }
}

void velmorinCheckOptionValues(qvOptions options)
{
    const qvOptionRec *table = options->option;
    for (int i = 0; i < options->num_option; i++) {
        const qvOptionRec &option = table[i];
        // Values of the command line were checked as they were written.
        if (options->given_flag[i] || !isNumeric(option)) continue;
        if (!within(rangeOf(option.flag), valueOf(option), Source::setupFile)) {
            refuse(option.flag, valueText(option).c_str());
        }
    }
    // The F0 search runs from the floor up to the ceiling.
    const qvOptionRec *floor = optionNamed(table, options->num_option, "-lf0");
    const qvOptionRec *ceiling = optionNamed(table, options->num_option, "-uf0");
    if (valueOf(*floor) < valueOf(*ceiling)) return;
    const qvOptionRec &blamed = options->given_flag[ceiling - table] ? *ceiling : *floor;
    refuse(blamed.flag, valueText(blamed).c_str());
}

void velmorinCheckFFTLengthOptions(qvOptions options, double rate)
{
    const long longest = longestFFTAt(rate);
    for (const char *flag : {"-fftl", "-apfftl"}) {
        const qvOptionRec *option = optionNamed(options->option, options->num_option, flag);
        if (valueOf(*option) <= static_cast<double>(longest)) continue;
        if (options->given_flag[option - options->option]) refuse(flag, valueText(*option).c_str());
        // A length the user did not write is not the fault: the rate is.
        endRun("velmorin: sampling frequency " + numberText(rate) + " Hz is too low for " + flag + " " +
               valueText(*option) + "; at this rate " + flag + " is at most " + std::to_string(longest) + "\n");
    }
}
