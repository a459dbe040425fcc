#ifndef VELMORIN_EVAL_PICTURE_COMMAND_H
#define VELMORIN_EVAL_PICTURE_COMMAND_H

// The velmorinpicture program:
//
//   velmorinpicture [-o out.png] [-w width] [-ht height] <input.wav|input.vlf>
//
// draws the analysis of a WAV file (by the default engine) or of a parameter
// file into a PNG picture, by default the input's name with ".png" for its
// suffix. -help, or -h alone (as with the project's other programs), prints
// the usage line; -h among other arguments is refused, the height being
// -ht.
#include <string>

namespace velmorinpicture {

struct Options {
    std::string input;
    std::string output;
    int width = 0, height = 0;
    bool help = false;
};

// The options of a command line (arguments after the program's name); false
// with the message when they cannot be used.
bool parseOptions(int argc, const char *const *argv, Options &options, std::string &error);

// The input's name with ".png" in place of its suffix.
std::string defaultOutput(const std::string &input);

// The whole program: 0 when the picture was written (or -help asked), else 1
// after a message on the standard error.
int runPicture(int argc, const char *const *argv);

} // namespace velmorinpicture

#endif
