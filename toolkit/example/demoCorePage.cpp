/*
 * Builds a page of buttons, radio groups and a progress bar, and runs a thread that drives the
 * bar. The callbacks receive the page record as their data and write to its labels. The thread
 * touches the bar only by posting events to it; progressed takes them up, and at 100 it joins the
 * thread. A non-null worker field means that a run has not been joined yet, and the stop event
 * both paces the thread and ends it early. The page has to be built before demoStartProgress,
 * which needs that event and the controls.
 */
#include <cstdint>
#include <string>

#include "base/qvThread.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/core/qvStringKeys.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvButton.h"

// The core page: the toolkit's basic controls in boxes of rows and columns.
// Every control says what it did in the status line; a worker thread fills
// the progress bar through posted user events, so the window stays
// responsive while it runs.

namespace {

// The generic class type lets qvCreateComponent make the toggle and radio buttons, which are asked
// for by resource name.
const qvComponentClass buttonClass = reinterpret_cast<qvComponentClass>(&qvButtonClassRecord);

void setText(qvComponent label, const std::string &text)
{
    qvSetParams(label, "STitle", text.c_str(), nullptr);
}

DemoCorePage *pageOf(void *data)
{
    return static_cast<DemoCorePage *>(data);
}

void pushed(qvComponent, void *data)
{
    setText(pageOf(data)->status, "Push button pressed");
}

// Check, toggle and radio buttons report their new state.
void toggled(qvComponent c, void *data)
{
    qvBool state = 0;
    qvGetToggleState(c, &state);
    // The title names the control, so one handler serves them all: switching on the first radio
    // button shows \"Radio A1: on\".
    setText(pageOf(data)->status, std::string(qvGetComponentTitle(c)) + (state ? ": on" : ": off"));
}

void answered(qvComponent c, void *data)
{
    setText(pageOf(data)->status, qvGetCallbackReason(c) == QV_CR_OK ? "Accepted" : "Cancelled");
}

void dropped(qvComponent, void *data, int count, char **names)
{
    std::string list = count == 0 ? "Nothing dropped" : "Dropped:";
    // Two names a and b give \"Dropped: a, b\": a space before the first and a comma before each
    // later one.
    for (int i = 0; i < count; i++) list += std::string(i == 0 ? " " : ", ") + names[i];
    setText(pageOf(data)->dropped, list);
}

// The worker: one user event per percent, a pause between them.
int fill(void *data)
{
    DemoCorePage *page = pageOf(data);
    for (intptr_t percent = 1; percent <= 100; percent++) {
        // The percentage itself travels in the pointer argument, so no memory is allocated and the
        // receiver has nothing to free.
        qvPostEvent(page->progress, DEMO_PROGRESS_EVENT, reinterpret_cast<void *>(percent));
        // Waiting on the stop event is pause and cancel check in one, so a stop takes effect at
        // once instead of after the pause. No wait follows 100, so the thread ends promptly when
        // it is joined. With steps of 20 ms, the 99 pauses take about two seconds.
        if (percent < 100 && qvWaitEventTimeout(page->stop, page->step_ms) == QV_WAIT_SIGNALED) return 1;
    }
    return 0;
}

// Does nothing when no thread is there, so both the last progress event and the page's destruction
// may call it. It must not run on the worker itself, which would then wait for its own end.
void joinWorker(DemoCorePage *page)
{
    if (page->worker == nullptr) return;
    // Signalled before the wait, or a thread in mid-run would hold the caller until it had counted
    // to 100.
    qvSetEvent(page->stop);
    qvWaitThread(page->worker);
    qvDestroyThread(page->worker);
    page->worker = nullptr;
}

// On the GUI thread: the worker's percentage reaches the bar; the last one
// ends the worker and lets Start run again.
int progressed(qvComponent c, long event_id, void *data)
{
    // Returning 0 leaves other posted events unhandled; 1 below marks this one as taken.
    if (event_id != DEMO_PROGRESS_EVENT) return 0;
    const int percent = static_cast<int>(reinterpret_cast<intptr_t>(data));
    qvSetProgressBarValue(c, percent);
    if (percent == 100) {
        // The event's data is the percentage, so the page has to come from the bar's user data,
        // set when the bar was created.
        DemoCorePage *page = pageOf(qvGetComponentUserData(c));
        // Joined before Start is enabled, because demoStartProgress refuses to run while the
        // worker field is set.
        joinWorker(page);
        qvSetSensitive(page->start, 1);
        setText(page->status, "Progress done");
    }
    return 1;
}

void startClicked(qvComponent, void *data)
{
    demoStartProgress(pageOf(data));
}

void pageDestroyed(qvComponent, void *data)
{
    DemoCorePage *page = pageOf(data);
    // The thread waits on the stop event, so it must be gone before that event is destroyed.
    joinWorker(page);
    if (page->stop != nullptr) qvDestroyEvent(page->stop);
    page->stop = nullptr;
}

// Pass 1 in closes for the last button of a group and 0 for the others.
qvComponent radio(qvComponent parent, const char *title, int closes, DemoCorePage *page)
{
    return qvCreateComponent(buttonClass, "RadioButton", title, parent, "STitle", title, "bRadioEnd", closes,
                             "FCallbackFunc", toggled, "PCallbackData", page, nullptr);
}

qvComponent titledBox(qvComponent parent, const char *name, int size, const char *title)
{
    return qvCreateBox(parent, name, size, "bBorderOn", 1, "bTitleOn", 1, "STitle", title, "bSpacingOn", 1, nullptr);
}

} // namespace

void demoBuildCorePage(qvComponent frame, DemoCorePage *page)
{
    // The step is read from the caller's record, so the record must be initialised before this
    // call. A positive value is kept; zero or less becomes 20.
    page->step_ms = page->step_ms > 0 ? page->step_ms : 20;
    page->worker = nullptr;
    page->stop = qvCreateEvent(1, 0);
    page->page = qvCreateBox(frame, "corePage", 0, "bSpacingOn", 1, nullptr);

    qvComponent controls = qvCreateBox(page->page, "controls", 110, "eOrientation", 0, "bSpacingOn", 1, nullptr);
    qvComponent buttons = titledBox(controls, "buttons", 150, "Buttons");
    page->push =
        qvCreatePushButton(buttons, "push", "STitle", "Push", "FCallbackFunc", pushed, "PCallbackData", page, nullptr);
    page->check =
        qvCreateCheckBox(buttons, "check", "STitle", "Check", "FCallbackFunc", toggled, "PCallbackData", page, nullptr);
    page->toggle = qvCreateComponent(buttonClass, "ToggleButton", "toggle", buttons, "STitle", "Toggle",
                                     "FCallbackFunc", toggled, "PCallbackData", page, nullptr);
    qvComponent groupA = titledBox(controls, "groupA", 120, "Group A");
    page->radio[0] = radio(groupA, "Radio A1", 0, page);
    page->radio[1] = radio(groupA, "Radio A2", 1, page);
    qvComponent groupB = titledBox(controls, "groupB", 0, "Group B");
    page->radio[2] = radio(groupB, "Radio B1", 0, page);
    page->radio[3] = radio(groupB, "Radio B2", 1, page);
    qvSetToggleState(page->radio[0], 1);
    qvSetToggleState(page->radio[2], 1);

    qvComponent progressRow = qvCreateBox(page->page, "progressRow", 19, "eOrientation", 0, "bSpacingOn", 1, nullptr);
    page->start = qvCreatePushButton(progressRow, "start", "STitle", "Start", "FCallbackFunc", startClicked,
                                     "PCallbackData", page, nullptr);
    // The range matches the percentages the worker posts, and the user data is what progressed
    // reads to find the page.
    page->progress =
        qvCreateProgressBar(progressRow, "progress", "iMinimum", 0, "iMaximum", 100, "PUserData", page, nullptr);
    qvAddPostEventFunc(page->progress, progressed);

    page->dropped =
        qvCreateLabel(page->page, "dropped", "STitle", "Drop files on this window", "eAlignment", 0, nullptr);
    page->status = qvCreateLabel(page->page, "status", "STitle", "Ready", "eAlignment", 0, nullptr);

    qvComponent answers = qvCreateBox(page->page, "answers", 0, "eOrientation", 0, "bSpacingOn", 1, nullptr);
    page->ok = qvCreatePushButton(answers, "_OkButton", "STitle", qvGetString(QV_OK_LABEL), "bDefaultButton", 1,
                                  "FCallbackFunc", answered, "PCallbackData", page, nullptr);
    page->cancel = qvCreatePushButton(answers, "_CancelButton", "STitle", qvGetString(QV_CANCEL_LABEL), "bCancelButton",
                                      1, "FCallbackFunc", answered, "PCallbackData", page, nullptr);

    // The callback sits on the frame, so destroying the window in the middle of a run stops the
    // thread as well.
    qvAddCallback(frame, QV_DESTROY_CALLBACK, pageDestroyed, page);
    qvSetFileDropCallback(frame, dropped, page);
}

qvBool demoStartProgress(DemoCorePage *page)
{
    // A second start is refused here as well as by the disabled button, because the function can
    // be called without a click.
    if (page->worker != nullptr) return 0;
    // joinWorker leaves the event signalled. Without the reset, a second run would post 1 and stop
    // at its first wait.
    qvResetEvent(page->stop);
    qvSetProgressBarValue(page->progress, 0);
    qvSetSensitive(page->start, 0);
    setText(page->status, "Progress running");
    // Started last, when the bar and the status line already show the new run.
    page->worker = qvCreateThread(0, 0, fill, page);
    return 1;
}
