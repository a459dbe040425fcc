#ifndef QV_TOOLKIT_FRAME_H
#define QV_TOOLKIT_FRAME_H

#include "toolkit/qvComponent.h"

// Frames: the toplevel windows. Type "Frame" for ordinary frames and
// "MainFrame" for the program's main frame, whose destruction ends the
// program.

typedef void (*qvFileDropFunc)(qvComponent frame, void *data, int count, char **names);

typedef struct {
    char *SIconName;
    char *STaskTrayIcon;
    char *STaskTrayTip;
    long eWindowType;  // 0 normal, 1 dialog, 2 pop-up without caption, 3 full screen
    long ePopupStyle;  // 0 modeless, 1 and 2 modal
    long eCloseStyle;  // 0 nothing, 1 callbacks then hide, 2 callbacks then destroy, 3 callbacks only
    int bResizable;
    int bIconfiable;
    int bSimplifiable;
    int bTaskTrayVisible;
    int bHelpButtonVisible;
    int bInternalWindow;
    void *PParentWindow;
    void *PSystemWindow;
    int bTopMost;
    long eDialogBoxButtonType;
    // Fields besides the parameters.
    int tray_shown;
    qvWinHandle focused_text;
    qvFileDropFunc drop_func;
    void *drop_data;
    int property_set;
    qvComponent menu_bar;
    qvComponent tool_bar;
    qvComponent status_bar;
    qvComponent tray_menu;
    qvComponent default_button;
    qvComponent cancel_button;
    qvComponent application;
    void *system_window;
} qvFramePart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvFramePart frame;
} qvFrameRec;

extern qvPrimitiveSubclassRec qvFrameClassRecord;

inline qvFramePart &qvFrameOf(qvComponent c)
{
    return reinterpret_cast<qvFrameRec *>(c)->frame;
}

qvComponent qvCreateFrameArg(const char *type_name, const char *name, const qvArg *args, int count);

template <typename... Pairs>
qvComponent qvCreateFrame(const char *name, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreateFrameArg("Frame", name, args, count);
}

template <typename... Pairs>
qvComponent qvCreateMainFrame(const char *name, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreateFrameArg("MainFrame", name, args, count);
}

qvBool qvSetFileDropCallback(qvComponent frame, qvFileDropFunc func, void *data);
qvBool qvSetFileDropCallbackArch(qvComponent frame, qvFileDropFunc func, void *data);
qvBool qvIsFrame(qvComponent c);
qvBool qvIsMainFrame(qvComponent c);
qvBool qvFrameToolBarVisible(qvComponent c);
void qvPopupFrameArch(qvComponent frame);
void qvPopdownFrameArch(qvComponent frame);
qvBool qvShowTaskTrayArch(qvComponent frame, qvBool show);
// The frame that holds c (its window when that is a frame), or null.
qvComponent qvGetHoldingFrame(qvComponent c);

#endif
