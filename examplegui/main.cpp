// GenerateVLF: audio files into parameter files, on a worker thread.
#include <cstdio>

#include "base/qvAtomicFile.h"
#include "base/qvDebug.h"
#include "examplegui/generateVLF.h"
#include "examplegui/vlfTexts.h"
#include "toolkit/qvApplication.h"

int qvMain(int argc, char **argv)
{
    qvSetStdFiles(stdin, stdout, stderr);
    // A killed program leaves no half-written parameter, setup or result file.
    qvRemoveTemporariesOnSignals();
    VlfConfig *config = vlfStartUp(argc, argv);
    vlfRegisterStringTable();
    qvComponent application =
        qvInitializeArg(&argc, &argv, "bThreadSafe", 1, "lPermissions", 5L, "FTopLevelCallbackFunc", toplevelCB, nullptr);
    if (application == nullptr) return 1;
    if (vlfCreateWindow(config, application) == nullptr) return 0;
    return qvMainLoop(application);
}
