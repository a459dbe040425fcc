/*
 * Fills a page with input controls whose callbacks report through say, which sets the status
 * label. Handlers that serve several controls tell them apart by component name, or by comparing
 * the component with those stored in the page record. The toolkit functions that start with xqv
 * return strings which the handlers own and free once the message is built. The dialog box is
 * created together with the page and from then on is just mapped and unmapped.
 */
#include <string>

#include "base/qvMemory.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/dialogs/qvChooser.h"
#include "toolkit/dialogs/qvDialogBox.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvButton.h"

// The fields page: text fields, lists, combo boxes, sliders, the choosers
// and a dialog box. Every control tells what it did in the status line.

namespace {

DemoFieldsPage *pageOf(void *data)
{
    return static_cast<DemoFieldsPage *>(data);
}

void say(DemoFieldsPage *page, const std::string &text)
{
    qvSetParams(page->status, "STitle", text.c_str(), nullptr);
}

void textChanged(qvComponent c, void *data)
{
    const char *text = qvGetTextString(c);
    // The component name comes first, because several fields and both combo boxes share this
    // handler; the first field shows \"Text: Hello\". A null text becomes an empty one, since a
    // string cannot be built from a null pointer.
    say(pageOf(data), std::string(qvGetComponentName(c)) + ": " + (text != nullptr ? text : ""));
}

void listChanged(qvComponent c, void *data)
{
    char *item = xqvGetSelectedListItem(c);
    // The same callback reports an activated item and a merely selected one, and only the reason
    // separates them.
    const bool activated = qvGetCallbackReason(c) == QV_CR_ACTIVATE;
    // The list may have no selection, in which case the item is null and \"nothing\" is shown.
    say(pageOf(data), std::string(activated ? "Opened: " : "Selected: ") + (item != nullptr ? item : "nothing"));
    xqvFree(item);
}

void sliderMoved(qvComponent c, void *data)
{
    int value = 0;
    qvGetSliderValue(c, &value);
    // Shows the slider's integer as it is; nothing here applies the decimal places that the track
    // bar is given.
    say(pageOf(data), std::string(qvGetComponentName(c)) + ": " + std::to_string(value));
}

void chooserPressed(qvComponent c, void *data)
{
    DemoFieldsPage *page = pageOf(data);
    // The two arrays run in parallel, a pattern and its label at the same index, and both end with
    // a null.
    static const char *filters[] = {"*.ps", "*", nullptr};
    static const char *types[] = {"PostScript", "All files", nullptr};
    char *answer = nullptr;
    if (c == page->choosers[0]) answer = xqvChooseColor(c, "Colour", nullptr);
    else if (c == page->choosers[1]) answer = xqvChooseFont(c, "Font", nullptr);
    else if (c == page->choosers[2]) answer = xqvGetOpenFileName(c, "Open", "bFileMustExist", 1, nullptr);
    else if (c == page->choosers[3])
        answer = xqvGetSaveFileName(c, "Save", "LFileFilters", filters, "LFileTypes", types, "bOverwritePrompt", 1, nullptr);
    else answer = xqvGetSelectedDirName(c, "Folder", nullptr);
    // Each chooser gives null when there is no answer, so a single test covers all five.
    say(page, answer != nullptr ? std::string("Chosen: ") + answer : "Cancelled");
    // Freed after say, whose message holds its own copy of the text.
    xqvFree(answer);
}

void dialogAnswered(qvComponent c, void *data)
{
    DemoFieldsPage *page = pageOf(data);
    const int reason = qvGetCallbackReason(c);
    // Any reason other than OK and Apply reads as Cancel.
    say(page, reason == QV_CR_OK ? "Dialog: OK" : reason == QV_CR_APPLY ? "Dialog: Apply" : "Dialog: Cancel");
    // Apply leaves the dialog open for more changes. The other answers only unmap it, so
    // openDialog can show the same dialog again.
    if (reason != QV_CR_APPLY) qvUnmapComponent(page->dialog);
}

void openDialog(qvComponent, void *data)
{
    qvMapComponent(pageOf(data)->dialog);
}

} // namespace

void demoBuildFieldsPage(qvComponent frame, DemoFieldsPage *page)
{
    // The last name is a Latin-1 file name: the list shows it as the file
    // manager does, converted from the file-name encoding or else marked.
    static const char *names[] = {"take1.wav", "take2.wav", "caf\xe9.wav", nullptr};
    // Both combo boxes take this list; the indexes below start the editable one at Low and the
    // other at Medium.
    static const char *choices[] = {"Low", "Medium", "High", nullptr};
    static const char *chooserTitles[] = {"Colour...", "Font...", "Open...", "Save...", "Folder..."};
    page->page = qvCreateBox(frame, "fieldsPage", 0, "eOrientation", 1, nullptr);
    // The row variable is used again for each row in turn, so a control lands in whichever row was
    // created last before it.
    qvComponent row = qvCreateBox(page->page, "texts", 32, "eOrientation", 0, nullptr);
    page->text = qvCreateTextField(row, "Text", "STextString", "Hello", "FCallbackFunc", textChanged, "PCallbackData", page, nullptr);
    page->password = qvCreateTextField(row, "Password", "eKeyboardType", 16, "FCallbackFunc", textChanged, "PCallbackData", page,
                                       nullptr);
    page->number = qvCreateTextField(row, "Number", "eKeyboardType", 4, "FCallbackFunc", textChanged, "PCallbackData", page,
                                     nullptr);
    row = qvCreateBox(page->page, "lists", 94, "eOrientation", 0, nullptr);
    // This area is read-only and has no callback, so it reports nothing in the status line.
    page->area = qvCreateTextArea(row, "Notes", "bEditable", 0, "iWidth", 200, "iHeight", 80, "STextString",
                                  "A read-only text area\nwith two lines.", nullptr);
    page->list = qvCreateList(row, "Files", "LListStrings", names, "iWidth", 200, "iHeight", 80, "FCallbackFunc", listChanged,
                              "PCallbackData", page, nullptr);
    page->combo = qvCreateComboBox(row, "Editable", "LListStrings", choices, "iSelectedListIndex", 0, "FCallbackFunc",
                                   textChanged, "PCallbackData", page, nullptr);
    page->choice = qvCreateComboBox(row, "Choice", "LListStrings", choices, "iSelectedListIndex", 1, "bSelectOnly", 1,
                                    "FCallbackFunc", textChanged, "PCallbackData", page, nullptr);
    row = qvCreateBox(page->page, "sliders", 61, "eOrientation", 0, nullptr);
    // A page step of 50 is a tenth of the maximum of 500.
    page->track = qvCreateTrackBar(row, "Track", "bShowScale", 1, "bShowValue", 1, "iDecimalPoints", 1, "iMaximum", 500,
                                   "iPageIncrement", 50, "FCallbackFunc", sliderMoved, "PCallbackData", page, nullptr);
    page->scroll = qvCreateScrollBar(row, "Scroll", "iPageSize", 10, "FCallbackFunc", sliderMoved, "PCallbackData", page,
                                     nullptr);
    row = qvCreateBox(page->page, "choosers", 33, "eOrientation", 0, nullptr);
    // The index ties each title to its place in choosers, and chooserPressed tests the same order:
    // 0 is the colour button, 3 the save button. The titles, this count and those tests must
    // change together.
    for (int i = 0; i < 5; i++)
        page->choosers[i] = qvCreatePushButton(row, chooserTitles[i], "FCallbackFunc", chooserPressed, "PCallbackData", page,
                                               nullptr);
    page->dialog_button = qvCreatePushButton(row, "Dialog...", "FCallbackFunc", openDialog, "PCallbackData", page, nullptr);
    page->status = qvCreateLabel(page->page, "fieldsStatus", "STitle", "Fields: nothing yet", nullptr);
    // The parent is the frame and not the page's box, so the dialog stands outside the column of
    // rows.
    page->dialog = qvCreateDialogBox(frame, "Dialog box", "eDialogBoxButtonType", 5, "FCallbackFunc", dialogAnswered,
                                     "PCallbackData", page, nullptr);
    // The label is a child of the dialog and is not kept in the record, as no handler needs it.
    qvCreateLabel(page->dialog, "dialogText", "STitle", "A dialog box of the toolkit", nullptr);
}
