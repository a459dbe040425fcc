// toolkitdemo: the GUI toolkit's demonstration program. One main frame shows
// a page per control family (demoPages.h); closing it asks the quit question.
// The program is single-instance: a second start hands its arguments to the
// running one, where they arrive as files dropped on the frame, and ends.
//
//   toolkitdemo [FILE...]
#include "toolkit/example/demoPages.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvComponent.h"

int qvMain(int argc, char **argv)
{
    qvComponent application = qvInitializeArg(&argc, &argv, "SUniqueApplicationId", "velmorin toolkitdemo", nullptr);
    if (application == nullptr) return 1;
    qvComponent frame = demoCreateFrame();

    static DemoCorePage core;
    demoBuildCorePage(frame, &core);
    static DemoCanvasPage canvas;
    demoBuildCanvasPage(frame, &canvas);

    qvPopupWindow(frame);
    return qvMainLoop(application);
}
