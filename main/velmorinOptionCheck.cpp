// The values the tool's options may take: every number is finite and within
// what its meaning allows and what the engine can hold, and an option that
// needs a value does not take the next option's name as one. A run with any
// other value ends before any work with "velmorin: wrong value for -x: v"
// and what -x takes; a value of a setup file is named by its key, the file
// and the line.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "base/qvBase.h"
#include "main/velmorinTool.h"
#include "velmorin/core/velmorinShownValue.h"

namespace {

// A closed interval, or one open at its low end ("positive"); with orNone,
// 0 or less stands for no value and passes too. With choices, the value is
// one of them.
struct Range {
    const char *flag;
    double low, high;
    bool lowOpen;
    bool orNone = false;
    std::span<const int> choices = {};
};

using namespace velmorin::limits;

// The engine's limits for conversion factors.
constexpr double factorLow = lowestFactor, factorHigh = highestFactor;

// Numeric options without an entry only need to be finite numbers: -bench
// has a message of its own for counts below 1, the engine choice one for a
// -kv that names no engine, and thresholds, exponents and coefficients take
// any value unless the engine cannot use it (-ksc is judged where the
// Kevrani smoothing uses it, velmorinCheckKevraniCoefficient).
const Range ranges[] = {
    {"-f", velmorinMinSamplingFrequency, velmorinMaxSamplingFrequency, false},
    {"-frame", 0, velmorinLongestFrameMs, true},
    {"-shift", 0, velmorinLongestFrameMs, true},
    {"-f0shift", 0, velmorinLongestFrameMs, true},
    {"-apshift", 0, velmorinLongestFrameMs, true},
    {"-fftl", 1, velmorinMaxFFTLength, false},
    // 0 or less: the run's -fftl.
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
    {"-cb", shortestSpectrogramWindowPeriods, longestWindowPeriods, false},
    {"-cand", 1, mostCandidates, false},
    {"-asm", 0, mostSideLags, false},
};

// -b sets the width of the wave written only where no input wave gives its
// own: judged there (velmorinCheckSampleWidth), not as it is read.
const Range sampleWidths = {"-b", 8, 64, false, false, writableSampleBits};

const Range kevraniCoefficients = {"-ksc", lowestKevraniCoefficient, highestKevraniCoefficient, false};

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

bool within(const Range *range, double value)
{
    if (!std::isfinite(value)) return false;
    if (range == nullptr) return true;
    if (range->orNone && value <= 0.0) return true;
    if (!range->choices.empty())
        return std::find(range->choices.begin(), range->choices.end(), value) != range->choices.end();
    if (range->lowOpen ? value <= range->low : value < range->low) return false;
    return value <= range->high;
}

// Values as every refusal shows them.
std::string numberText(double value) { return velmorin::shownValue(value); }

// "8, 16, 24, 32, 33 or 64".
std::string choicesText(std::span<const int> choices)
{
    std::string text;
    for (size_t i = 0; i < choices.size(); i++) {
        if (i > 0) text += i + 1 < choices.size() ? ", " : " or ";
        text += std::to_string(choices[i]);
    }
    return text;
}

// What a numeric option takes, as its refusal says it: "from 0.01 to 100",
// "a whole number from 1 to 48", "a finite number".
std::string acceptedText(const qvOptionRec &option, const Range *range)
{
    const bool whole = kindOf(option) != QV_TYPE_DOUBLE;
    if (range == nullptr) return whole ? "a whole number" : "a finite number";
    if (!range->choices.empty()) return choicesText(range->choices);
    std::string span = range->lowOpen ? "above " + numberText(range->low) + ", up to " + numberText(range->high)
                                      : "from " + numberText(range->low) + " to " + numberText(range->high);
    if (whole) span = "a whole number " + span;
    return range->orNone ? "0 or less, or " + span : span;
}

// The one judgement of a value text of the command line or a setup file:
// an option that is no number takes any text; a numeric one the whole text
// a number that its kind stores and its range holds. False with what it
// takes.
bool takesText(const qvOptionRec &option, const char *text, std::string &accepted)
{
    if (!isNumeric(option)) return true;
    const Range *range = rangeOf(option.flag);
    double value = 0.0;
    if (qvParseOptionNumber(&option, text, &value) && within(range, value)) return true;
    accepted = acceptedText(option, range);
    return false;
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

// "velmorin: wrong value for -pc: 1000 (from 0.01 to 100)"; `named` says
// which value, with its setup file and line when it is one of a setup file.
[[noreturn]] void refuse(const std::string &named, const std::string &text, const std::string &accepted)
{
    endRun("velmorin: " + named + ": " + text + (accepted.empty() ? "" : " (" + accepted + ")") + "\n");
}

std::string valueText(const qvOptionRec &option)
{
    if (kindOf(option) == QV_TYPE_DOUBLE) return numberText(*static_cast<const double *>(option.value));
    if (kindOf(option) == QV_TYPE_INT) return std::to_string(*static_cast<const int *>(option.value));
    return std::to_string(*static_cast<const long *>(option.value));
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

int indexNamed(qvOptions options, const char *flag)
{
    return static_cast<int>(optionNamed(options->option, options->num_option, flag) - options->option);
}

// Where an option's value came from, as refusals name it: the command line,
// a setup file's line, or the default, which ranks lowest.
enum class Origin { byDefault, setupFile, commandLine };

Origin originOf(qvOptions options, int index)
{
    if (options->given_flag[index]) return Origin::commandLine;
    return qvGetOptionSetupLine(options, index, nullptr) > 0 ? Origin::setupFile : Origin::byDefault;
}

// The key of an option whose value a setup file gave, and that file and
// line ("run.setup:3").
struct SetupPlace {
    std::string key;
    std::string at;
};

SetupPlace setupPlaceOf(qvOptions options, int index)
{
    const char *file = nullptr;
    const long line = qvGetOptionSetupLine(options, index, &file);
    char *key = xqvGetOptionLabel(&options->option[index], 0);
    SetupPlace place{key, std::string(file) + ":" + std::to_string(line)};
    _xqvFree(key);
    return place;
}

VelmorinValueName nameOf(qvOptions options, int index)
{
    if (originOf(options, index) != Origin::setupFile) return {"", options->option[index].flag};
    const SetupPlace place = setupPlaceOf(options, index);
    return {place.at + ": ", place.key};
}

// "wrong value for -pc", or "run.setup:3: wrong value for pconv" for a value
// a setup file gave.
std::string wrongValueOf(qvOptions options, int index)
{
    const VelmorinValueName named = nameOf(options, index);
    return named.at + "wrong value for " + named.name;
}

void checkValue(const qvOptionRec &option, const char *text)
{
    const std::string wrong = std::string("wrong value for ") + option.flag;
    if (!isNumeric(option) && looksLikeOptionName(text)) refuse(wrong, text, "");
    std::string accepted;
    if (!takesText(option, text, accepted)) refuse(wrong, text, accepted);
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

int velmorinJudgeSetupValue(const qvOptionRec *option, const char *text, char *accepted, int size)
{
    std::string what;
    if (takesText(*option, text, what)) return 1;
    qvStrCopy(accepted, size, what.c_str());
    return 0;
}

void velmorinCheckOptionValues(qvOptions options)
{
    // The F0 search runs from the floor up to the ceiling. The one set last,
    // in the order default, setup file, command line, is blamed; the ceiling
    // of two set alike.
    const int floor = indexNamed(options, "-lf0");
    const int ceiling = indexNamed(options, "-uf0");
    const qvOptionRec *table = options->option;
    if (valueOf(table[floor]) < valueOf(table[ceiling])) return;
    if (originOf(options, ceiling) >= originOf(options, floor)) {
        refuse(wrongValueOf(options, ceiling), valueText(table[ceiling]),
               "above the F0 floor of " + valueText(table[floor]));
    }
    refuse(wrongValueOf(options, floor), valueText(table[floor]),
           "below the F0 ceiling of " + valueText(table[ceiling]));
}

void velmorinCheckFFTLengthOptions(qvOptions options, double rate)
{
    const long longest = longestFFTAt(rate);
    for (const char *flag : {"-fftl", "-apfftl"}) {
        const int index = indexNamed(options, flag);
        const qvOptionRec &option = options->option[index];
        if (valueOf(option) <= static_cast<double>(longest)) continue;
        const std::string most = std::to_string(longest);
        if (options->given_flag[index]) {
            refuse(wrongValueOf(options, index), valueText(option),
                   "at most " + most + " at " + numberText(rate) + " Hz");
        }
        // A length the user did not write is not the fault: the rate is.
        std::string named = flag, from;
        if (originOf(options, index) == Origin::setupFile) {
            const SetupPlace place = setupPlaceOf(options, index);
            named = place.key;
            from = " (" + place.at + ")";
        }
        endRun("velmorin: sampling frequency " + numberText(rate) + " Hz is too low for " + named + " " +
               valueText(option) + from + "; at this rate " + named + " is at most " + most + "\n");
    }
}

VelmorinValueName velmorinValueName(qvOptions options, const char *flag)
{
    return nameOf(options, indexNamed(options, flag));
}

void velmorinCheckSampleWidth(qvOptions options)
{
    const int index = indexNamed(options, sampleWidths.flag);
    const qvOptionRec &option = options->option[index];
    if (within(&sampleWidths, valueOf(option))) return;
    refuse(wrongValueOf(options, index), valueText(option), acceptedText(option, &sampleWidths));
}

void velmorinCheckKevraniCoefficient(qvOptions options, const VelmorinCond &settings, const char *inputFile)
{
    // Under -kdef the version's own coefficient takes the place of -ksc.
    const bool analysesSpectrogram = !settings.lx1_flag && !settings.razara_flag && !settings.src_flag &&
                                     !settings.syn_flag && !velmorinIsVLFName(inputFile);
    if (!analysesSpectrogram || settings.kolvex_default || !settings.kevrani_smoothing) return;
    const int index = indexNamed(options, kevraniCoefficients.flag);
    const qvOptionRec &option = options->option[index];
    if (within(&kevraniCoefficients, valueOf(option))) return;
    refuse(wrongValueOf(options, index), valueText(option),
           acceptedText(option, &kevraniCoefficients) + " with Kevrani smoothing");
}
