#include <string>

#include "base/qvMemory.h"
#include "base/qvPath.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/dialogs/qvParamField.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvButton.h"

// The options page: the demo's option table shown as an option panel, with
// file, folder and track-bar rows the panel does not make itself. The table
// keeps those three out of the panel (0x2000); the file and folder rows
// carry their option record so the panel reads and resets them with its own
// rows, and the track bar, whose value is a number and not a text, is read
// and shown by the page.

namespace {

DemoOptionsPage *pageOf(void *data)
{
    return static_cast<DemoOptionsPage *>(data);
}

void fillTable(DemoOptionsPage *page)
{
    const qvOptionRec table[DEMO_OPTION_COUNT] = {
        {"-loop", nullptr, "play the take in a loop", "loop|Loop playback", QV_TYPE_BOOLEAN, &page->loop, "True"},
        {"-voice", nullptr, "the voice to synthesise", "voice|Voice|80|100", QV_TYPE_STRING | 0x1000 | 0x400, &page->voice,
         "male|@female|child"},
        {"-gain", nullptr, "output gain", "gain|Gain|80|80|dB", QV_TYPE_DOUBLE, &page->gain, "0.0"},
        {"-frames", nullptr, "frames per block", "frames|Frames|80|80", QV_TYPE_LONG, &page->frames, "512"},
        {"-input", nullptr, "the input file", "input|Input file", QV_TYPE_STRING | 0x2000, &page->input, ""},
        {"-output", nullptr, "the output folder", "output|Output folder", QV_TYPE_STRING | 0x2000, &page->output, ""},
        {"-speed", nullptr, "playback speed", "speed|Speed", QV_TYPE_LONG | 0x2000, &page->speed_value, "100"},
    };
    for (int i = 0; i < DEMO_OPTION_COUNT; i++) page->table[i] = table[i];
}

void showSpeed(DemoOptionsPage *page)
{
    qvSetParams(page->speed, "iValue", static_cast<int>(page->speed_value), nullptr);
}

// A file or folder row over one of the table's string options.
void makePathRow(DemoOptionsPage *page, int index, long kind)
{
    qvOptionRec &o = qvGetOptionTable(page->options)[index];
    char *title = xqvGetOptionLabel(&o, 1);
    const char *value = *static_cast<char **>(o.value);
    qvCreateParamField(page->page, kind == 3 ? "folderField" : "fileField", 0, "STitle", title, "eFieldType", kind,
                       "bEditable", 1, "iFieldOffset", 80, "iFieldSize", 200, "SDescription", o.desc, "PUserData", &o,
                       "STextString", value != nullptr ? value : "", nullptr);
    xqvFree(title);
}

// A bare setup name lives in the application folder, so the program finds
// its values whatever folder it starts in.
char *setupPathOf(const char *setup)
{
    if (qvIsFullPath(setup)) return xqvStrClone(setup);
    return xqvStrClone((std::string(qvGetApplicationDir(nullptr)) + "/" + setup).c_str());
}

void resetPressed(qvComponent, void *data)
{
    demoResetOptions(pageOf(data));
}

// The frame goes away at exit: its rows still hold what the user set.
void frameDestroyed(qvComponent, void *data)
{
    demoSaveOptions(pageOf(data));
}

} // namespace

void demoBuildOptionsPage(qvComponent frame, DemoOptionsPage *page, const char *setup)
{
    fillTable(page);
    page->setup = setupPathOf(setup);
    page->options = xqvInitOptions(DEMO_OPTION_COUNT, page->table);
    qvReadSetup(page->setup, page->options);

    page->page = qvCreateBox(frame, "optionsPage", 0, "eOrientation", 1, nullptr);
    qvCreateOptionParamFields(page->page, page->options);
    makePathRow(page, 4, 4);
    makePathRow(page, 5, 3);
    page->speed = qvCreateParamField(page->page, "speedField", 0, "STitle", "Speed", "eFieldType", 11, "iFieldOffset", 80,
                                     "iFieldSize", 200, "iMinimum", 50, "iMaximum", 200, "iIncrement", 5, "iPageIncrement",
                                     25, "iDecimalPoints", 2, "SDescription", page->table[6].desc, nullptr);
    page->reset = qvCreatePushButton(page->page, "Reset", "FCallbackFunc", resetPressed, "PCallbackData", page, nullptr);
    // The panel starts choice and number rows from the table's defaults;
    // the values read from the setup file replace them.
    demoResetOptions(page);
    qvAddCallback(frame, QV_DESTROY_CALLBACK, frameDestroyed, page);
}

void demoResetOptions(DemoOptionsPage *page)
{
    qvResetOptionParamFieldsData(page->page);
    showSpeed(page);
}

qvBool demoSaveOptions(DemoOptionsPage *page)
{
    if (page->options == nullptr) return 0;
    qvGetOptionParamFieldsData(page->page);
    int speed = 0;
    if (qvGetParams(page->speed, "iValue", &speed, nullptr)) page->speed_value = speed;
    return qvWriteSetup(page->setup, page->options) != 0 ? 1 : 0;
}

void demoFreeOptionsPage(DemoOptionsPage *page)
{
    if (page->options != nullptr) qvFreeOptionsEx(page->options, 1);
    page->options = nullptr;
    xqvFree(page->setup);
    page->setup = nullptr;
}
