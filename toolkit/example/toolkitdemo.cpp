// toolkitdemo: the GUI toolkit's demonstration program. One main frame shows
// a page per control family (demoPages.h); closing it asks the quit question.
// The program is single-instance: a second start hands its arguments to the
// running one, where they arrive as files dropped on the frame, and ends.
//
//   toolkitdemo [FILE...]
#include "toolkit/core/qvFrame.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvComponent.h"

int qvMain(int argc, char **argv)
{
    demoRegisterTexts();
    qvComponent application = qvInitializeArg(&argc, &argv, "SUniqueApplicationId", DEMO_APPLICATION_ID, nullptr);
    if (application == nullptr) return 1;
    qvComponent frame = demoCreateFrame();

    // The bars and the tab box first: the tool bar leads the frame's rows.
    static DemoMenus menus;
    demoBuildMenus(frame, &menus);
    static DemoCorePage core;
    demoBuildCorePage(frame, &core);
    // The fields, options and canvas pages have frames of their own.
    static DemoFieldsPage fields;
    qvComponent fieldsFrame = qvCreateFrame("Fields", nullptr);
    demoBuildFieldsPage(fieldsFrame, &fields);
    qvPopupWindow(fieldsFrame);
    static DemoOptionsPage options;
    qvComponent optionsFrame = qvCreateFrame("Options", nullptr);
    demoBuildOptionsPage(optionsFrame, &options, DEMO_SETUP_FILE);
    qvPopupWindow(optionsFrame);
    static DemoCanvasPage canvas;
    qvComponent canvasFrame = qvCreateFrame("Canvas", nullptr);
    demoBuildCanvasPage(canvasFrame, &canvas);
    qvPopupWindow(canvasFrame);
    static DemoImagesPage images;
    qvComponent imagesFrame = qvCreateFrame("Images", nullptr);
    demoBuildImagesPage(imagesFrame, &images);
    qvPopupWindow(imagesFrame);

    qvPopupWindow(frame);
    return qvMainLoop(application);
}
