#ifndef QV_TOOLKIT_EXAMPLE_DEMO_PAGES_H
#define QV_TOOLKIT_EXAMPLE_DEMO_PAGES_H

#include "base/qvOption.h"
#include "toolkit/qvComponent.h"

// The pages of the toolkit demo. Each builder fills the main frame (or a box
// of it) with the controls of one family; toolkitdemo.cpp calls them in order.

// The identifier that makes the demo single-instance.
#define DEMO_APPLICATION_ID "velmorin toolkitdemo"

// Registers the demo's own texts (English and Japanese); called before the
// application object is made.
void demoRegisterTexts(void);

// The main frame: its title, size and quit question on closing.
qvComponent demoCreateFrame(void);

// The core page: boxes in rows and columns holding labels, push, check,
// radio (two groups) and toggle buttons, a progress bar that a worker thread
// fills through posted user events, the list of files dropped on the frame,
// and the frame's default and cancel buttons.
typedef struct {
    qvComponent page;
    qvComponent push;
    qvComponent check;
    qvComponent toggle;
    qvComponent radio[4]; // two groups of two
    qvComponent progress;
    qvComponent start;   // starts the worker
    qvComponent dropped; // lists the files dropped on the frame
    qvComponent status;  // tells what the last control did
    qvComponent ok;      // the frame's default button
    qvComponent cancel;  // the frame's cancel button
    int step_ms;         // the worker's pause between steps
    void *worker;        // the running worker thread, or null
    void *stop;          // set to end the worker early
} DemoCorePage;

// The user event that carries the worker's percentage.
#define DEMO_PROGRESS_EVENT 0x4001

// Builds the core page into frame; page receives its components. The page
// record must live as long as the frame.
void demoBuildCorePage(qvComponent frame, DemoCorePage *page);
// Starts the worker that fills the progress bar; false while one runs.
qvBool demoStartProgress(DemoCorePage *page);

// The menus page: the frame's menu bar (File with Open "A-o", a separator
// and Quit "A-q"; Options with check and radio items and a cascading
// submenu; Help), a tool bar whose images come from toolkitdemo.bmp beside
// the program, a status bar of parts 100, 200 and the rest whose help part
// shows the highlighted menu item's description, and a tab box of two pages,
// the first with a pop-up menu on its right button. Built before the core
// page, so that the tool bar and the tab box lie above it.
typedef struct {
    qvComponent open;
    qvComponent quit;
    qvComponent loop;     // a check item
    qvComponent speed[3]; // radio items in the cascading submenu
    qvComponent tool_bar;
    qvComponent tool_loop; // a check tool item
    qvComponent status_bar;
    qvComponent tabs;
    qvComponent pages[2];
    qvComponent popup;
    qvComponent report; // tells what the last menu item or tool did
} DemoMenus;

void demoBuildMenus(qvComponent frame, DemoMenus *menus);
// The fields page: a text field, a password field, a numeric field, a
// read-only text area, a list of file names (one of them not UTF-8), an
// editable and a select-only combo box, a track bar with ticks and its value
// shown, a scroll bar, buttons that open the colour, font, open, save and
// folder choosers and a dialog box with OK, Cancel and Apply; the answers
// appear in the status line.
typedef struct {
    qvComponent page;
    qvComponent text;
    qvComponent password;
    qvComponent number;
    qvComponent area;
    qvComponent list;
    qvComponent combo;
    qvComponent choice;
    qvComponent track;
    qvComponent scroll;
    qvComponent choosers[5]; // colour, font, open, save, folder
    qvComponent dialog_button;
    qvComponent dialog;      // the dialog box
    qvComponent status;
} DemoFieldsPage;

void demoBuildFieldsPage(qvComponent frame, DemoFieldsPage *page);

// The canvas page: a scrolling canvas drawing every primitive with several
// Graphics objects, strings at 0, 45 and 90 degrees in English and Japanese
// with each alignment, an exclusive-or rubber band that follows the pointer
// with a button held, wheel scrolling and control-wheel zoom; below it
// Print..., Page Setup... and Export... put the same drawing on paper (two
// pages: the shapes, then the strings) and into PostScript, EPS or EMF
// files, through the drawing plug-ins.
typedef struct {
    qvComponent canvas;
    qvComponent frame;
    qvComponent print;
    qvComponent page_setup;
    qvComponent export_file;
    qvComponent status;   // tells what the last output did
    qvComponent printer;  // the "Printer" plug-in canvas, kept for its paper
    int band_shown;       // the rubber band is on the image
    int band_x, band_y;   // its corner at the press
    int band_w, band_h;   // and its size
    int last_reason;      // the reason of the last drawing
    int draws;            // drawings so far
} DemoCanvasPage;

void demoBuildCanvasPage(qvComponent frame, DemoCanvasPage *page);
// The drawing of the page's canvas, as its draw function does it.
void demoDrawCanvas(qvComponent canvas, void *page);

// Content units (the drawing is 800 × 600 of them) to a target's units.
typedef struct DemoCanvasView {
    double fx, fy;
    int vx, vy; // the content point at the target's origin
    long x(long cx) const { return static_cast<long>((cx - vx) * fx); }
    long y(long cy) const { return static_cast<long>((cy - vy) * fy); }
    long w(long cw) const { return static_cast<long>(cw * fx); }
    long h(long ch) const { return static_cast<long>(ch * fy); }
} DemoCanvasView;

// The drawing's two halves: the shapes (content rows 0 to 250) and the
// strings (rows 250 to 370).
void demoDrawCanvasShapes(qvComponent target, const DemoCanvasView &view);
void demoDrawCanvasStrings(qvComponent target, const DemoCanvasView &view);

// The page's output row; called by demoBuildCanvasPage.
void demoBuildCanvasOutput(qvComponent frame, DemoCanvasPage *page);
// Asks for a printer in the print dialog and prints the drawing on two
// pages; false when cancelled or when printing fails.
qvBool demoPrintCanvas(DemoCanvasPage *page);
// The printer's page setup dialog; false when cancelled.
qvBool demoPageSetupCanvas(DemoCanvasPage *page);
// Writes the drawing to path as PostScript (".ps"), EPS (".eps") or EMF
// (".emf"); false for another suffix or when the file cannot be written.
qvBool demoExportCanvas(DemoCanvasPage *page, const char *path);

// The images page: the tool bar's BMP (toolkitdemo.bmp beside the program)
// through the Image component, and a canvas showing any PNG, JPEG, GIF,
// TIFF or BMP that Open... reads through the image layer; Save As... writes
// the picture shown (or else the Image's) in the format of the name's
// suffix. What happened appears in the status line.
typedef struct {
    qvComponent page;
    qvComponent picture; // the Image component, or null when its file is missing
    qvComponent canvas;
    qvComponent open;
    qvComponent save;
    qvComponent status;
    void *loaded;        // the picture read (a qvDrawSurface), or null
} DemoImagesPage;

void demoBuildImagesPage(qvComponent frame, DemoImagesPage *page);
// Reads a file through the image layer onto the canvas; false (the canvas
// unchanged) when it cannot be read.
qvBool demoOpenImage(DemoImagesPage *page, const char *path);
// Writes the picture through the image layer; false when it cannot.
qvBool demoSaveImage(DemoImagesPage *page, const char *path);
void demoFreeImagesPage(DemoImagesPage *page);

// The options page: an option panel built from the demo's own option table
// (boolean, choice, double and long rows), then rows of its own for a file,
// a folder and a track bar, and a Reset button that shows the variables'
// current values again. Values are read from the setup file when the page is
// built and written back to it when its frame is destroyed (at exit).
#define DEMO_SETUP_FILE "toolkitdemo.setup"
#define DEMO_OPTION_COUNT 7

typedef struct {
    qvComponent page;  // the column of rows
    qvComponent speed; // the track-bar row
    qvComponent reset;
    // The variables the option table points at.
    int loop;
    char *voice;
    double gain;
    long frames;
    char *input;
    char *output;
    long speed_value; // hundredths
    qvOptionRec table[DEMO_OPTION_COUNT];
    qvOptions options;
    char *setup; // the setup file's name
} DemoOptionsPage;

// Builds the page into frame, its values read from setup (a bare name lives
// in the application folder). The page record must live as long as the frame.
void demoBuildOptionsPage(qvComponent frame, DemoOptionsPage *page, const char *setup);
// Reads the rows into the variables and writes them to the setup file; true
// when written.
qvBool demoSaveOptions(DemoOptionsPage *page);
// Shows the variables' current values in the rows again.
void demoResetOptions(DemoOptionsPage *page);
// Frees the options object and the string values.
void demoFreeOptionsPage(DemoOptionsPage *page);

#endif
