#ifndef QV_TOOLKIT_EXAMPLE_DEMO_PAGES_H
#define QV_TOOLKIT_EXAMPLE_DEMO_PAGES_H

#include "toolkit/qvComponent.h"

// The pages of the toolkit demo. Each builder fills the main frame (or a box
// of it) with the controls of one family; toolkitdemo.cpp calls them in order.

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
    qvComponent start;    // starts the worker
    qvComponent dropped;  // lists the files dropped on the frame
    qvComponent status;   // tells what the last control did
    qvComponent ok;       // the frame's default button
    qvComponent cancel;   // the frame's cancel button
    int step_ms;          // the worker's pause between steps
    void *worker;         // the running worker thread, or null
    void *stop;           // set to end the worker early
} DemoCorePage;

// The user event that carries the worker's percentage.
#define DEMO_PROGRESS_EVENT 0x4001

// Builds the core page into frame; page receives its components. The page
// record must live as long as the frame.
void demoBuildCorePage(qvComponent frame, DemoCorePage *page);
// Starts the worker that fills the progress bar; false while one runs.
qvBool demoStartProgress(DemoCorePage *page);

// The canvas page: a scrolling canvas drawing every primitive with several
// Graphics objects, strings at 0, 45 and 90 degrees in English and Japanese
// with each alignment, an exclusive-or rubber band that follows the pointer
// with a button held, wheel scrolling and control-wheel zoom.
typedef struct {
    qvComponent canvas;
    int band_shown;       // the rubber band is on the image
    int band_x, band_y;   // its corner at the press
    int band_w, band_h;   // and its size
    int last_reason;      // the reason of the last drawing
    int draws;            // drawings so far
} DemoCanvasPage;

void demoBuildCanvasPage(qvComponent frame, DemoCanvasPage *page);
// The drawing of the page's canvas, as its draw function does it.
void demoDrawCanvas(qvComponent canvas, void *page);

#endif
