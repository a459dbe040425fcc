// The command line: options, the input's analysis, the picture, its file.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/qvFileIdentity.h"
#include "eval/picture/pictureAnalysis.h"
#include "eval/picture/pictureCommand.h"
#include "eval/picture/pictureDraw.h"
#include "eval/picture/pictureFonts.h"
#include "eval/picture/pictureLayout.h"
#include "eval/picture/picturePng.h"

namespace velmorinpicture {

namespace {

constexpr const char *usage = "usage: velmorinpicture [-o out.png] [-w width] [-ht height] <input.wav|input.vlf>\n";

// A whole number from low to high, the whole text of it.
bool parseSize(const char *text, int low, int high, int &value)
{
    const char *end = text + std::strlen(text);
    const auto [stop, failure] = std::from_chars(text, end, value);
    // The number must reach the end of the text, so "800px" fails. A number outside the limits has
    // already been stored in value, so the caller must give up the options on false.
    return failure == std::errc() && stop == end && stop != text && value >= low && value <= high;
}

// Returns the exit status, so that a caller can report and leave in one statement.
int fail(const std::string &message)
{
    std::fprintf(stderr, "velmorinpicture: %s\n", message.c_str());
    return 1;
}

} // namespace

bool parseOptions(int argc, const char *const *argv, Options &o, std::string &error)
{
    o = Options{};
    o.width = defaultWidth;
    o.height = defaultHeight;
    // Starts at 0, so argv must hold the arguments without the program's name.
    for (int i = 0; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "-help" || (arg == "-h" && argc == 1)) {
            o.help = true;
            return true;
        }
        // Among other arguments -h is taken for a height that was meant: a
        // script must not end well without its picture.
        if (arg == "-h") {
            error = "-h asks for the usage alone; the height is -ht";
            return false;
        }
        if (arg == "-o" || arg == "-w" || arg == "-ht") {
            if (i + 1 >= argc) {
                error = "missing value for " + arg;
                return false;
            }
            // The next argument is taken as the value whatever it looks like, so "-o -" names an
            // output of "-".
            const char *value = argv[++i];
            // The output branch assigns first and then tests for an empty name; the two sizes are
            // checked against their limits by parseSize.
            const bool ok = arg == "-o"   ? (o.output = value, value[0] != '\0')
                            : arg == "-w" ? parseSize(value, minWidth, maxWidth, o.width)
                                          : parseSize(value, minHeight, maxHeight, o.height);
            if (!ok) {
                error = "wrong value for " + arg + ": " + value;
                if (arg == "-w")
                    error += " (a width from " + std::to_string(minWidth) + " to " + std::to_string(maxWidth) + ")";
                if (arg == "-ht")
                    error += " (a height from " + std::to_string(minHeight) + " to " + std::to_string(maxHeight) + ")";
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option: " + arg;
            return false;
        } else if (o.input.empty()) {
            o.input = arg;
        } else {
            error = "one input at a time: " + arg;
            return false;
        }
    }
    if (o.input.empty()) {
        error = "no input named";
        return false;
    }
    // Waits until the loop is done, since -o may stand before or after the input.
    if (o.output.empty()) o.output = defaultOutput(o.input);
    return true;
}

std::string defaultOutput(const std::string &input)
{
    // Only the extension changes and the folder stays: "a/take.wav" gives "a/take.png". An input
    // that already ends in .png yields its own name, which runPicture then refuses to write over.
    return std::filesystem::path(input).replace_extension(".png").string();
}

// Runs the steps from cheap to costly and stops at the first that fails with its message and
// status 1. The picture is written only after the analysis and the drawing have succeeded.
int runPicture(int argc, const char *const *argv)
{
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, o, error)) {
        std::fputs(usage, stderr);
        return fail(error);
    }
    if (o.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    // The picture's writer takes "-" for the standard output (picturePng.h),
    // which may hold the input itself.
    if (qv::writesInput(o.output.c_str(), stdout, o.input.c_str()))
        return fail(o.output + ": the picture would replace its input; name another with -o");
    // Asked before any work, so that an output that cannot be written is reported without waiting
    // for the analysis.
    if (!canWritePng(o.output, error)) return fail(o.output + ": " + error);
    // The fonts first, while the process holds least (pictureFonts.h).
    if (!loadFonts(std::filesystem::path(o.input).filename().string(), error)) return fail(error);
    // The layout comes before the analysis because the spectrogram's width in pixels sets how
    // finely a wave is analysed.
    const Layout layout = layoutFor(o.width, o.height);
    Analysis analysis;
    if (!loadAnalysis(o.input, layout.spectrogram.width, analysis, error)) return fail(o.input + ": " + error);
    const Surface picture = drawPicture(analysis, layout);
    // A null surface is the drawing's only sign of failure here; it sets no error text, so the
    // message is made from the size asked for.
    if (picture == nullptr) {
        return fail("cannot make a picture of " + std::to_string(o.width) + " x " + std::to_string(o.height) +
                    ": not enough memory");
    }
    if (!writePng(picture.get(), o.output, error)) return fail(o.output + ": " + error);
    return 0;
}

} // namespace velmorinpicture
