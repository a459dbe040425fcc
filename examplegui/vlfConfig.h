#ifndef GENERATEVLF_VLF_CONFIG_H
#define GENERATEVLF_VLF_CONFIG_H

// The generator's configuration, its option table and its start-up.
#include "base/qvOption.h"
#include "velmorinLib/velmorin.h"

// The application configuration; the option table points into the one
// process-wide record (vlfAppConfig).
typedef struct {
    int useOutputDir;
    char *outputDir;
    char *fftPlugin;
    int serialProcessing;
    int benchCount;
    int writeBenchResult;
    int benchForTotalChannels;
    char *benchCpoRange;
    char *versionString;
    VelmorinConfig engine;
    VelmorinSourceConfigUnion source;
    VelmorinSpecgramConfig specgram;
    qvOptions options;
} VlfConfig;

#define VLF_NUM_OPTIONS 31
// The records of the Basic, Source and Spectrogram panels: where each
// begins in the table and how many it holds.
#define VLF_BASIC_OPTION 0
#define VLF_NUM_BASIC_OPTIONS 8
#define VLF_SOURCE_OPTION 8
#define VLF_NUM_SOURCE_OPTIONS 9
#define VLF_SPECGRAM_OPTION 17
#define VLF_NUM_SPECGRAM_OPTIONS 6
#define VLF_FFT_PLUGIN_OPTION 6

// The setup file, in the home folder ($HOME).
#define VLF_SETUP_FILE_NAME ".GenerateVLF"
#define VLF_DEFAULT_VERSION "Exp4Test"

VlfConfig *vlfAppConfig(void);
qvOptionRec *vlfOptionTable(void);

// The engine id of a version string (empty or null: the default engine).
unsigned long vlfEngineIdOfVersion(const char *versionString);
// The three engine configurations with the defaults of the configured
// version.
void vlfInitEngineConfigs(VlfConfig *config);
// Start-up: the defaults, the setup file and the command line into the
// configuration, and the debug level. The help flag prints the usage and
// ends the program.
VlfConfig *vlfStartUp(int argc, const char *const *argv);

#endif
