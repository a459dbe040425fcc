#ifndef GENERATEVLF_GENERATE_VLF_H
#define GENERATEVLF_GENERATE_VLF_H

// The generator's window record, shared by the GUI thread and the worker,
// and the operations on it.
#include <atomic>
#include <string>
#include <vector>

#include "examplegui/vlfConfig.h"
#include "toolkit/qvComponent.h"

// The user events the worker posts to the main frame (data: the window).
#define VLF_QUIT 0x4000
#define VLF_VELMORIN_ERROR 0x4001
#define VLF_READ_FILE_ERROR 0x4002
#define VLF_VELMORIN_ANALYSIS_STARTED 0x4003
#define VLF_VELMORIN_ANALYSIS_GET_CURRENT_FILENAME 0x4004
#define VLF_VELMORIN_ANALYSIS_PROGRESS 0x4005
#define VLF_VELMORIN_ANALYSIS_CANCELED 0x4006
#define VLF_VELMORIN_ANALYSIS_FINISHED 0x4007
#define VLF_VELMORIN_ANALYSIS_ALL_DONE 0x4008
#define VLF_VELMORIN_ANALYSIS_BEFORE_RESET 0x4009
#define VLF_FILE_WRITTEN 0x400A
#define VLF_WRITE_ERROR 0x400B
#define VLF_BENCH_UPDATE 0x400C
#define VLF_BENCH_FINISHED 0x400D

// A benchmark bar's unit text before it has a factor to show.
#define VLF_NO_RTF "oo RTF"

// The benchmark bars, in the order of the sums they show.
enum VlfBenchBar { vlfBarF0, vlfBarAp, vlfBarSpecgram, vlfBarTotal, vlfNumBars };

typedef struct VlfWindowRec {
    VlfConfig *config = nullptr;
    Velmorin engine = nullptr;
    void *guiEvent = nullptr;  // set by the GUI thread when it has handled a report
    void *loopEvent = nullptr; // wakes the worker when the analysis goes on, and at quit
    void *thread = nullptr;
    void *mutex = nullptr;

    // Flags of both threads.
    std::atomic<int> quit{0};
    std::atomic<int> analysis{0};
    std::atomic<int> allDone{0};
    std::atomic<int> bench{0}; // the execute-count field's check box
    std::atomic<int> range{0}; // the range field's check box
    std::atomic<long> rangeStart{0};
    std::atomic<long> rangeEnd{0};
    std::atomic<long> currentCpo{0};

    // The worker's own: the percentage last reported.
    int lastPercent = 0;

    // Under the mutex.
    int filePercent = 0;
    std::string currentFile;
    // What the library printed about the input whose read failed last.
    std::string readFailure;
    long fileIndex = 0;
    long fileCount = 0;
    double audioSeconds = 0.0;
    double f0Seconds = 0.0;
    double apSeconds = 0.0;
    double specgramSeconds = 0.0;
    long totalChannels = 0;
    int benchIteration = 0;
    // The file list: the paths, "O  " before those whose parameter file is
    // written. Changed on the GUI thread only.
    std::vector<std::string> files;

    // The GUI thread's.
    int totalPercent = 0;
    int headerKind = -1; // the benchmark text's header: 0 channels per octave, 1 total channels; -1 none
    std::string benchText;
    // The option subsets of the Basic, Source and Spectrogram tabs.
    qvOptions basicOptions = nullptr;
    qvOptions sourceOptions = nullptr;
    qvOptions specgramOptions = nullptr;
    std::string fftChoice;
    qvComponent application = nullptr;
    qvComponent mainFrame = nullptr;
    qvComponent menuBar = nullptr;
    qvComponent fileMenu = nullptr;
    qvComponent addFileItem = nullptr;
    qvComponent deleteFileItem = nullptr;
    qvComponent resetItem = nullptr;
    qvComponent fileProgressBar = nullptr;
    qvComponent totalProgressBar = nullptr;
    qvComponent analysisCheckBox = nullptr;
    qvComponent tabBox = nullptr;
    qvComponent fileTab = nullptr;
    qvComponent outputDirField = nullptr;
    qvComponent fileList = nullptr;
    qvComponent basicTab = nullptr;
    qvComponent sourceTab = nullptr;
    qvComponent specgramTab = nullptr;
    qvComponent benchTab = nullptr;
    qvComponent benchBars[vlfNumBars] = {}; // progress-bar fields, the factor as their unit
    qvComponent benchCountField = nullptr;
    qvComponent writeBenchCheckBox = nullptr;
    qvComponent totalChannelsCheckBox = nullptr;
    qvComponent rangeField = nullptr;
    qvComponent benchTextArea = nullptr;
} *VlfWindow;

// ---- Window (GUI thread) -------------------------------------------------
VlfWindow vlfCreateWindow(VlfConfig *config, qvComponent application);
void vlfWindowQuitCB(qvComponent component, void *data);
void vlfWindowAddFileCB(qvComponent component, void *data);
void vlfWindowDeleteFileCB(qvComponent component, void *data);
void vlfWindowResetVelmorinConfigCB(qvComponent component, void *data);
void vlfWindowCheckBoxCB(qvComponent component, void *data);
void vlfCheckBoxCB(qvComponent component, void *data);
void vlfWindwoDrogCB(qvComponent frame, void *data, int count, char **names);
int toplevelCB(qvComponent application, int reason, void *data);
// The settings the window shows, into the configuration.
void vlfWindowGetFileParameters(VlfWindow window);
// vlfWindowCheckBoxCB's work: switches the analysis on or off; false when
// the switch was refused (a range or names that do not fit).
qvBool vlfWindowSetAnalysis(VlfWindow window, qvBool on);
// The settings and the file list editable (no run) or not (a run goes on).
void vlfWindowSetEditable(VlfWindow window, qvBool editable);
// The Basic, Source and Spectrogram tabs into their variables, or the
// variables' values shown in them.
void vlfWindowReadOptionTabs(VlfWindow window);
void vlfWindowShowOptionTabs(VlfWindow window);
// The engine defaults of the configured version, after the question.
qvBool vlfWindowResetVelmorinConfig(VlfWindow window);
// Ends the worker and the program.
qvBool vlfWindowQuit(VlfWindow window);

// ---- File list (GUI thread) ------------------------------------------------
// 1 when the file was added; refused while the analysis runs.
int vlfWindowAddFile(VlfWindow window, const char *filename);
qvBool vlfWindowDeleteFile(VlfWindow window, long index);
void vlfWindowRevertFileList(VlfWindow window);
// The list component shows the entries as they are now.
void vlfWindowShowFileList(VlfWindow window);
// The output directory in use (set, and existing), or empty.
std::string vlfWindowOutputDir(VlfWindow window);
// The parameter file of an input under the current settings.
std::string vlfGetOutputFileName(VlfWindow window, const std::string &input);

// ---- Worker ------------------------------------------------------------------
int vlfThreadFunc(void *data);
vzBool vlfVelmorinCB(Velmorin velmorin, vzCallbackType type, void *arg, void *userData);

// ---- Events and benchmark (GUI thread) --------------------------------------
int vlfWindowEventCB(qvComponent component, long event, void *data);
void vlfWindowResetProgress(VlfWindow window);
double vlfWindowSetBenchBar(VlfWindow window, int bar, int range, double seconds);
vzBool vlfWriteBenchToFile(VlfWindow window);
// 0x400C and 0x400D: the bars; with the latter a result line and the file.
void vlfWindowBenchUpdate(VlfWindow window);
void vlfWindowBenchFinished(VlfWindow window);
// 0x4009: the version string into the three configurations, the text's header.
void vlfInitWindowConfig(VlfWindow window);

#endif
