#ifndef GENERATEVLF_VLF_NAMES_H
#define GENERATEVLF_VLF_NAMES_H

// The generator's arithmetic and naming, free of windows and threads.
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The finished mark: an entry of the file list whose parameter file has been
// written reads "O  " followed by the path.
inline constexpr const char *vlfFinishedMark = "O  ";
bool vlfWindowIsFinishedFileName(const std::string &entry);
std::string vlfMarkFinished(const std::string &path);
// The path of an entry, with or without the mark.
std::string vlfStripFinishedMark(const std::string &entry);

// The parameter file of an input: its base name with the suffix ".vlf", in
// the output directory when one is given (empty: none), else beside the
// input. Names of any length are kept whole.
std::string vlfOutputFileName(const std::string &input, const std::string &outputDir);

// Whether two parameter files' names lead to one file, as the writer
// follows them: the same name, or one file under two (a relative name and
// an absolute one, a link to a folder; base/qvFileIdentity.h).
bool vlfSameOutputFile(const std::string &a, const std::string &b);

// The first two entries whose parameter files would be one file, or none.
std::optional<std::pair<size_t, size_t>> vlfFindOutputCollision(const std::vector<std::string> &entries,
                                                                const std::string &outputDir);

// A channels-per-octave range "start-end" (decimal, 1 <= start <= end).
struct VlfRange {
    long start;
    long end;
};
std::optional<VlfRange> vlfGetCPORange(const std::string &text);

// The execute count a field's text asks for: its leading decimal number,
// and 1 for what is below 2 or no number.
int vlfBenchCount(const char *text);

// The share of one file done from an engine progress report: F0 0-60,
// aperiodicity 60-80, spectrogram 80-100. Callback types 1, 4, 16.
int vlfFilePercent(unsigned long type, int percent);
// The total bar: the files before the current one and the share of this one;
// when benchmarking, a file's share runs over all its repetitions.
struct VlfProgress {
    int filePercent;
    long fileIndex;
    long fileCount;
    bool benchmark;
    int benchIteration;
    int benchCount;
};
int vlfTotalPercent(const VlfProgress &progress);

// A benchmark bar: real-time factor r = seconds / audio seconds, shown as
// range - round(100 r) (0 when that is below 1).
double vlfRealTimeFactor(double seconds, double audioSeconds);
int vlfBenchBarValue(int range, double factor);

// The FFT choice offered for the FFT plug-in option: every engine name
// joined by "|", "@" before the configured one (the first when it is not
// listed).
std::string vlfFFTChoice(const std::vector<std::string> &engines, const std::string &configured);

// The benchmark text's header and one line of it.
std::string vlfBenchHeader(bool totalChannels);
std::string vlfBenchLine(long channels, double f0, double ap, double specgram);
// "RESULT" and the local time (yyyymmddhhmmss) and ".txt" in a directory.
std::string vlfBenchFileName(const std::string &dir, long long time);

#endif
