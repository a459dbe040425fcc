// GenerateVLF: audio files into parameter files, on a worker thread.
#include "examplegui/generateVLF.h"
#include "examplegui/vlfTexts.h"
#include "toolkit/qvApplication.h"

int qvMain(int argc, char **argv)
{
    // The options are read before the toolkit starts, because qvInitializeArg receives the
    // addresses of argc and argv and may change both. This way vlfStartUp sees the full command
    // line.
    VlfConfig *config = vlfStartUp(argc, argv);
    vlfRegisterStringTable();
    qvComponent application = qvInitializeArg(&argc, &argv, "bThreadSafe", 1, "lPermissions", 5L,
                                              "FTopLevelCallbackFunc", toplevelCB, nullptr);
    if (application == nullptr) return 1;
    if (vlfCreateWindow(config, application) == nullptr) return 0;
    return qvMainLoop(application);
}
