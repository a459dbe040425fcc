// Writes the velmorin tool's manual page to the standard output: the build
// makes velmorin.1 with it, so the page always lists the options of the
// table the tool parses.
#include "base/qvProgram.h"
#include "main/velmorinTool.h"

int main()
{
    qvStartProgram();
    velmorinPrintManual(
        "Analyses a speech file into an F0 track with voicing, a smoothed power spectrogram and aperiodicity, "
        "and synthesises speech from them into the output file, with pitch (\\-pc), frequency-axis (\\-fc), "
        "time-axis (\\-tc) or gender (\\-gc) conversion.\n"
        ".PP\n"
        "An output name ending in .vlf saves the analysis as a parameter file instead, and such a file as input "
        "is synthesised. \\-src writes only the F0 files, \\-ana the spectrogram and the aperiodicity as binary "
        "files, and \\-syn synthesises from them.\n"
        ".PP\n"
        "Values come from the defaults shown in brackets, then from a setup file named with \\-iparam, then "
        "from the command line; \\-oparam names the setup file a run writes. \\-fftplugin list shows the FFT "
        "plug-ins found. Any failure ends the run with status 1.");
    return 0;
}
