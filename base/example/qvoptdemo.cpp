// A small program over the base library's options: its usage ("-help"), its
// manual page ("-man"), and its settings kept in a setup file: "-oparam"
// names the file written at a successful exit, "-iparam" one read at start
// (values given on the command line win over it).
#include <cstdio>
#include <iterator>

#include "base/qvBase.h"
#include "base/qvProgram.h"

namespace {

double sampFreq;
double frameShift;
int numFrame;
char *speaker;
int noFast;
char *inputSetup;
char *outputSetup;
int debugLevel;
int manual;
int help;

qvOptionRec optionTable[] = {
    {"-f", nullptr, "sampling frequency [Hz]", "samp_freq", QV_TYPE_DOUBLE, &sampFreq, "16000.0"},
    {"-shift", nullptr, "frame shift [ms]", "frame_shift", QV_TYPE_DOUBLE, &frameShift, "5.0"},
    {"-n", nullptr, "number of frames", "num_frame", QV_TYPE_INT, &numFrame, "100"},
    {"-speaker", nullptr, "speaker name", "speaker", QV_TYPE_STRING, &speaker, ""},
    {"-nf", nullptr, "no fast mode", "no_fast", QV_TYPE_BOOLEAN, &noFast, "False"},
    {"-iparam", nullptr, "input parameter file", nullptr, QV_TYPE_STRING, &inputSetup, nullptr},
    {"-oparam", nullptr, "output parameter file", nullptr, QV_TYPE_STRING, &outputSetup, nullptr},
    {"-debug", nullptr, "debug level", nullptr, QV_TYPE_INT, &debugLevel, "-1"},
    {"-man", nullptr, "print the manual page", nullptr, QV_TYPE_BOOLEAN, &manual, "False"},
    {"-help", "-h", "display this message", nullptr, QV_TYPE_BOOLEAN, &help, "False"},
};

const char *fileLabels[] = {"[input]"};

} // namespace

int main(int argc, char **argv)
{
    qvStartProgram();
    qvSetHelpMessage(&help, "show options, usage and setup files of the base library");

    qvOptions options = _qvGetOptions(argc, argv, static_cast<int>(std::size(optionTable)), optionTable,
                                      static_cast<int>(std::size(fileLabels)), fileLabels);
    qvGetOptionsValue(argc, argv, options);
    qvSetDebugLevel(debugLevel);

    if (manual) {
        qvPrintManual(options,
                      "Prints its settings. They come from the defaults, then from the setup file "
                      "named with -iparam, then from the command line.",
                      nullptr);
    }
    if (inputSetup != nullptr) qvReadSetup(inputSetup, options);
    if (outputSetup != nullptr) qvSetSetup(outputSetup);

    char value[192];
    for (const qvOptionRec &option : optionTable) {
        char *label = xqvGetOptionLabel(&option, 0);
        if (label != nullptr && qvGetOptionValueString(&option, value, sizeof value)) {
            fprintf(qvGetStdout(), "%s = %s\n", label, value);
        }
        _xqvFree(label);
    }
    if (const char *input = qvGetFile(options)) fprintf(qvGetStdout(), "input = %s\n", input);

    // Writes the setup file named with -oparam.
    return qvExit(0);
}
