#include "toolkit/core/qvFrame.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvDialog.h"

namespace {

// Closing the frame asks the quit question; a yes ends the program.
void askQuit(qvComponent, void *)
{
    if (qvQuitPrompt()) qvQuit(0);
}

} // namespace

qvComponent demoCreateFrame(void)
{
    qvComponent frame = qvCreateMainFrame("toolkitdemo", "STitle", "Toolkit demo", "eCloseStyle", 3, "iWidth", 480,
                                          "iHeight", 300, nullptr);
    if (frame != nullptr) qvAddCallback(frame, QV_CLOSE_CALLBACK, askQuit, nullptr);
    return frame;
}
