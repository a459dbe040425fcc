/*
 * Derives names, percentages and benchmark texts from plain values, without touching the window.
 * The finished mark is part of the list entry itself, so entries pass through vlfStripFinishedMark
 * before an output name is made from them. Output names come from vlfOutputFileName and are
 * compared by vlfSameOutputFile, which may ask the file system. The progress functions work in two
 * steps: vlfFilePercent places an engine stage within one file, and vlfTotalPercent places that
 * file within the run.
 */
#include "examplegui/vlfNames.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/qvFileIdentity.h"
#include "base/qvNumber.h"
#include "velmorinLib/velmorin.h"

bool vlfWindowIsFinishedFileName(const std::string &entry)
{
    // An entry shorter than the mark compares unequal, so it needs no length check.
    return entry.compare(0, strlen(vlfFinishedMark), vlfFinishedMark) == 0;
}

// Stripping first keeps a single mark when an already marked entry is marked again.
std::string vlfMarkFinished(const std::string &path)
{
    return vlfFinishedMark + vlfStripFinishedMark(path);
}

std::string vlfStripFinishedMark(const std::string &entry)
{
    return vlfWindowIsFinishedFileName(entry) ? entry.substr(strlen(vlfFinishedMark)) : entry;
}

namespace {

// Both separators of the input side.
size_t lastSeparator(const std::string &path)
{
    return path.find_last_of("/\\");
}

} // namespace

std::string vlfOutputFileName(const std::string &input, const std::string &outputDir)
{
    const size_t slash = lastSeparator(input);
    std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // Only the last suffix goes: x.tar.wav becomes x.tar.vlf. A leading dot is no suffix, so .wav
    // becomes .wav.vlf.
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    base += ".vlf";
    if (!outputDir.empty()) {
        const bool joined = outputDir.back() == '/';
        return outputDir + (joined ? "" : "/") + base;
    }
    if (slash == std::string::npos) return base;
    // The input's own separator is kept, whether slash or backslash.
    return input.substr(0, slash + 1) + base;
}

bool vlfSameOutputFile(const std::string &a, const std::string &b)
{
    if (a == b) return true;
    // The parameter-file writer takes no name for the standard output.
    const std::optional<qv::FileIdentity> file = qv::fileIdentity(a.c_str(), nullptr);
    // Without an identity for the first name the answer is false, so two empty results never count
    // as one file.
    return file && qv::fileIdentity(b.c_str(), nullptr) == file;
}

std::optional<std::pair<size_t, size_t>> vlfFindOutputCollision(const std::vector<std::string> &entries,
                                                                const std::string &outputDir)
{
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        names.push_back(vlfOutputFileName(vlfStripFinishedMark(entries[i]), outputDir));
        // Each name is compared with the earlier ones only, so the pair has the lower index first:
        // a.wav, b.wav, a.aif without a directory gives 0 and 2.
        for (size_t j = 0; j < i; j++) {
            if (vlfSameOutputFile(names[j], names[i])) return std::pair{j, i};
        }
    }
    return std::nullopt;
}

namespace {

std::optional<long> decimal(const std::string &text)
{
    if (text.empty()) return std::nullopt;
    // strtol alone would accept signs, leading blanks and trailing text; here only digits pass.
    // Overflow is caught through errno, which is therefore cleared first.
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    errno = 0;
    const long value = strtol(text.c_str(), nullptr, 10);
    if (errno != 0) return std::nullopt;
    return value;
}

} // namespace

std::optional<VlfRange> vlfGetCPORange(const std::string &text)
{
    // "12-24" gives 12 and 24. "-5" fails on its empty start, and "1-2-3" on its end "2-3".
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return std::nullopt;
    const auto start = decimal(text.substr(0, dash));
    const auto end = decimal(text.substr(dash + 1));
    if (!start || !end || *start < 1 || *end < *start) return std::nullopt;
    return VlfRange{*start, *end};
}

int vlfBenchCount(const char *text)
{
    if (text == nullptr) return 1;
    const long count = strtol(text, nullptr, 10);
    if (count < 2) return 1;
    // The limit applies before the cast, so a huge number becomes INT_MAX instead of wrapping.
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

int vlfFilePercent(unsigned long type, int percent)
{
    switch (type) {
    case VZ_CALLBACK_F0_PROGRESS:
        return percent * 60 / 100;
    case VZ_CALLBACK_AP_PROGRESS:
        // Aperiodicity at 50 gives 60 + 10 = 70; the division drops fractions.
        return 60 + percent * 20 / 100;
    case VZ_CALLBACK_SPECGRAM_PROGRESS:
        return 80 + percent * 20 / 100;
    default:
        return 0;
    }
}

int vlfTotalPercent(const VlfProgress &p)
{
    if (p.fileCount <= 0) return 0;
    double share = p.filePercent;
    // With 4 repetitions, 1 done and the next at 50, the share is 150 / 4 = 37.5. As the second of
    // 2 files that totals 137.5 / 2, shown as 69.
    if (p.benchmark) share = (share + p.benchIteration * 100.0) / (p.benchCount > 1 ? p.benchCount : 1);
    return static_cast<int>(qvRound((static_cast<double>(p.fileIndex) * 100.0 + share) / static_cast<double>(p.fileCount)));
}

double vlfRealTimeFactor(double seconds, double audioSeconds)
{
    return audioSeconds > 0.0 ? seconds / audioSeconds : 0.0;
}

int vlfBenchBarValue(int range, double factor)
{
    // A faster run gives a longer bar: with range 100, factor 0.25 shows 75 and factor 1 shows 0.
    const int value = range - static_cast<int>(qvRound(100.0 * factor));
    return value >= 1 ? value : 0;
}

std::string vlfFFTChoice(const std::vector<std::string> &engines, const std::string &configured)
{
    // Index 0 stands unless a name matches. Engines a and b with b configured give "a|@b".
    size_t selected = 0;
    for (size_t i = 0; i < engines.size(); i++) {
        if (engines[i] == configured) {
            selected = i;
            break;
        }
    }
    std::string choice;
    for (size_t i = 0; i < engines.size(); i++) {
        if (i > 0) choice += '|';
        if (i == selected) choice += '@';
        choice += engines[i];
    }
    return choice;
}

std::string vlfBenchHeader(bool totalChannels)
{
    return totalChannels ? "#TOTAL-CH F0-RTF AP-RTF SPC-RTF TOTAL-RTF\n" : "#CH/OCT F0-RTF AP-RTF SPC-RTF TOTAL-RTF\n";
}

std::string vlfBenchLine(long channels, double f0, double ap, double specgram)
{
    // The first call only measures, so both calls must keep the same format and arguments. The
    // last column is the sum of the three factors.
    const int length = snprintf(nullptr, 0, "%ld %f %f %f %f\n", channels, f0, ap, specgram, f0 + ap + specgram);
    std::string line(static_cast<size_t>(length) + 1, '\0');
    snprintf(line.data(), line.size(), "%ld %f %f %f %f\n", channels, f0, ap, specgram, f0 + ap + specgram);
    line.resize(static_cast<size_t>(length));
    return line;
}

std::string vlfBenchFileName(const std::string &dir, long long time)
{
    const time_t seconds = static_cast<time_t>(time);
    struct tm local {};
    localtime_r(&seconds, &local);
    char stamp[32];
    // struct tm counts years from 1900 and months from 0, hence the additions; the zero padding
    // keeps the fields at fixed width.
    snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
             local.tm_hour, local.tm_min, local.tm_sec);
    const bool joined = !dir.empty() && dir.back() == '/';
    return dir + (joined || dir.empty() ? "" : "/") + "RESULT" + stamp + ".txt";
}
