#ifndef QV_TOOLKIT_COMPONENT_H
#define QV_TOOLKIT_COMPONENT_H

#include <cstdint>

#include "base/qvTypes.h"
#include "platform/window/qvWinBackend.h"
#include "toolkit/core/qvObject.h"

// Components: everything shown in a window. A component class record nests
// the object part and the component part (then one part per level below);
// an instance nests the object header, the Component part and, for the
// classes that own native windows, the Primitive part, then one part per
// level. The generic operations reach the parts through the accessors below.

typedef void (*qvCallbackFunc)(qvComponent component, void *data);
typedef int (*qvPostEventFunc)(qvComponent component, long event_id, void *data);

typedef void (*qvMapProc)(qvComponent component);
typedef qvBool (*qvSetSizeProc)(qvComponent component, int width, int height);
typedef qvBool (*qvGetSizeProc)(qvComponent component, int *width, int *height);
typedef qvBool (*qvSetSensitiveProc)(qvComponent component, qvBool flag);
typedef qvBool (*qvIsTypeProc)(qvComponent component, const char *name);
typedef qvBool (*qvAddCallbackProc)(qvComponent component, int reserved, long call_types, qvCallbackFunc func, void *data);
typedef qvBool (*qvRemoveCallbackProc)(qvComponent component, long call_types, qvCallbackFunc func, void *data);
typedef int (*qvCallbackReasonProc)(qvComponent component);
typedef qvBool (*qvGetMousePositionProc)(qvComponent component, int *x, int *y);
typedef qvBool (*qvGetKeySymProc)(qvComponent component, long *key_sym);
typedef int (*qvGetKeyStringProc)(qvComponent component, char *buffer, int size, int *overflow);

// The component part of a class record: 16 slots after the object part.
typedef struct {
    int layout_flag;    // a visible instance takes part in its parent's layout
    int window_flag;    // an instance is a window of its own
    int container_flag; // an instance lays out children
    qvMapProc map;
    qvMapProc unmap;
    qvSetSizeProc set_size;
    qvGetSizeProc get_size;
    qvGetSizeProc get_client_size;
    qvSetSensitiveProc set_sensitive;
    qvIsTypeProc is_type;
    qvAddCallbackProc add_callback;
    qvRemoveCallbackProc remove_callback;
    qvCallbackReasonProc callback_func;
    qvGetMousePositionProc get_mouse_position;
    qvGetKeySymProc get_key_sym;
    qvGetKeyStringProc get_key_string;
} qvComponentClassPart;

// A component part that sets only the flags: every method is inherited.
constexpr qvComponentClassPart qvInheritedComponentPart(int layout_flag, int window_flag, int container_flag)
{
    return {layout_flag, window_flag, container_flag, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// A level that declares nothing of its own in the class record.
typedef struct {
    void *reserved;
} qvReservedClassPart;

typedef struct {
    qvObjectClassPart object;
    qvComponentClassPart component;
} qvComponentClassRec;

typedef struct {
    qvObjectClassPart object;
    qvComponentClassPart component;
    qvReservedClassPart primitive;
} qvPrimitiveClassRec;

// One level below Primitive (Label, ProgressBar, Frame, Container, Dialog).
typedef struct {
    qvObjectClassPart object;
    qvComponentClassPart component;
    qvReservedClassPart primitive;
    qvReservedClassPart own;
} qvPrimitiveSubclassRec;

// Two levels below Primitive (Button under Label).
typedef struct {
    qvObjectClassPart object;
    qvComponentClassPart component;
    qvReservedClassPart primitive;
    qvReservedClassPart parent_level;
    qvReservedClassPart own;
} qvPrimitiveSubSubclassRec;

// The Component fields, in their order.
typedef struct {
    long component_id;
    long current_sense_level;
    qvComponent child_parent;
    qvComponent window;
    qvComponent parent;
    qvComponent first_child;
    qvComponent last_child;
    qvComponent next;
    qvComponent prev;
    qvComponent radio_head;
    long radio_group_number;
    qvComponent radio_group_parent; // PRadioGroupParent
    qvComponent next_radio;
    qvComponent prev_radio;
    int x;
    int y;
    int current_width;
    int current_height;
    int prev_width;
    int prev_height;
    int require_width;  // iInitialWidth
    int require_height; // iInitialHeight
    int client_width;
    int client_height;
    int percentage_width;
    int percentage_height;
    int border;
    int top_offset;
    int bottom_offset;
    int left_offset;
    int right_offset;
    int title_height;
    int layout_busy;
    int bSpacingOn;
    int bVisible;
    int sensitive;
    void *plugin_canvas;
    int bDisableInitialScaling;
    int call_reason;
    char *STitle;
    char *SDescription;
    char *SHelpPath;
    long lSenseLevel;
    long lGroupId;
    void *PUserData;
    long eOrientation;
    int iWidth;
    int iHeight;
    int iMarginWidth;
    int iMarginHeight;
    int iSpacing;
    qvFunction FCallbackFunc;
    void *PCallbackData;
} qvComponentPart;

typedef struct {
    qvComponent component;
    qvCallbackFunc call_func;
    void *data;
    long reserved;
    long component_id;
    unsigned message;
    long code;
} qvCallbackEntry;

struct qvPostHandler;

// The Primitive fields, in their order.
typedef struct {
    qvWinHandle hwnd;
    qvWinMenu menu;
    void *reserved1;
    void *memory_dc;
    void *bitmap;
    void *background_brush;
    int cursor; // QV_CURSOR_ shape shown over the window; 0: the default
    unsigned message;
    intptr_t p1;
    intptr_t p2;
    qvWinPaint paint;
    int num_accelerator;
    int accelerator_capacity;
    qvWinAccelerator *accelerators;
    void *accelerator_table;
    int shown;
    qvWinHandle tool_tip;
    void *reserved2;
    long index;
    qvFunction draw_func;
    void *draw_data;
    int num_callback;
    int callback_capacity;
    qvCallbackEntry *callbacks;
    struct qvPostHandler *post_handlers;
} qvPrimitivePart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
} qvComponentRec;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
} qvPrimitiveRec;

extern qvComponentClassRec qvComponentClassRecord;
extern qvPrimitiveClassRec qvPrimitiveClassRecord;

// Part accessors: the component must be of a class with that part.
inline qvComponentPart &qvComponentOf(qvComponent c)
{
    return reinterpret_cast<qvComponentRec *>(c)->component;
}
inline qvPrimitivePart &qvPrimitiveOf(qvComponent c)
{
    return reinterpret_cast<qvPrimitiveRec *>(c)->primitive;
}
inline qvComponentClassPart &qvComponentClassOf(qvComponentClass c)
{
    return reinterpret_cast<qvComponentClassRec *>(c)->component;
}

// The nearest method of a component-part slot.
template <typename Proc>
Proc qvNearestComponentMethod(qvComponent c, Proc qvComponentClassPart::*slot)
{
    for (qvComponentClass k = c->object.object_class; k != nullptr; k = k->object.superclass) {
        if (qvComponentClassOf(k).*slot != nullptr) return qvComponentClassOf(k).*slot;
    }
    return nullptr;
}

// Call types.
#define QV_KEY_PRESS_CALLBACK 0x1L
#define QV_KEY_RELEASE_CALLBACK 0x2L
#define QV_BUTTON_PRESS_CALLBACK 0x4L
#define QV_BUTTON_RELEASE_CALLBACK 0x8L
#define QV_POINTER_MOTION_CALLBACK 0x10L
#define QV_BUTTON_MOTION_CALLBACK 0x20L
#define QV_WHEEL_CALLBACK 0x100L
#define QV_ACTIVATE_CALLBACK 0x200L
#define QV_VALUE_CHANGED_CALLBACK 0x400L
#define QV_EXPOSE_CALLBACK 0x800L
#define QV_RESIZE_CALLBACK 0x1000L
#define QV_OK_CALLBACK 0x8000L
#define QV_CANCEL_CALLBACK 0x10000L
#define QV_HELP_CALLBACK 0x20000L
#define QV_CLOSE_CALLBACK 0x100000L
#define QV_DESTROY_CALLBACK 0x200000L
#define QV_SCROLL_CALLBACK 0x1000000L
#define QV_CONTROL_WHEEL_CALLBACK 0x2000000L
#define QV_FOCUS_CALLBACK 0x4000000L

// Reasons.
#define QV_CR_NONE -1
#define QV_CR_OTHER 0
#define QV_CR_KEY_PRESS 1
#define QV_CR_KEY_RELEASE 2
#define QV_CR_LEFT_BUTTON_PRESS 3
#define QV_CR_RIGHT_BUTTON_PRESS 4
#define QV_CR_MIDDLE_BUTTON_PRESS 5
#define QV_CR_LEFT_BUTTON_RELEASE 6
#define QV_CR_RIGHT_BUTTON_RELEASE 7
#define QV_CR_MIDDLE_BUTTON_RELEASE 8
#define QV_CR_POINTER_MOTION 9
#define QV_CR_LEFT_BUTTON_MOTION 10
#define QV_CR_RIGHT_BUTTON_MOTION 11
#define QV_CR_MIDDLE_BUTTON_MOTION 12
#define QV_CR_WHEEL 15
#define QV_CR_ACTIVATE 20
#define QV_CR_VALUE_CHANGED 21
#define QV_CR_EXPOSE 22
#define QV_CR_RESIZE 23
#define QV_CR_OK 30
#define QV_CR_CANCEL 31
#define QV_CR_YES 32
#define QV_CR_NO 33
#define QV_CR_RETRY 34
#define QV_CR_APPLY 35
#define QV_CR_HELP 36
#define QV_CR_CLOSE 40
#define QV_CR_DESTROY 41
#define QV_CR_SCROLL 46
#define QV_CR_ZOOM 47
#define QV_CR_FOCUS_IN 48
#define QV_CR_FOCUS_OUT 49

// --- The tree ---------------------------------------------------------------
qvComponent qvCreateComponentArg(qvComponentClass component_class, const char *type_name, const char *name,
                                 qvComponent parent, const qvArg *args, int count);
template <typename... Pairs>
qvComponent qvCreateComponent(qvComponentClass component_class, const char *type_name, const char *name,
                              qvComponent parent, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreateComponentArg(component_class, type_name, name, parent, args, count);
}
void qvDestroyComponent(qvComponent component, int quit_if_last);
void qvDestroyWindow(qvComponent component);
void qvDestroyAllWindow(void);

void qvMapComponent(qvComponent component);
void qvUnmapComponent(qvComponent component);
void qvPopupWindow(qvComponent component);
void qvPopdownWindow(qvComponent component);

qvBool qvGetSize(qvComponent component, int *width, int *height);
qvBool qvGetClientSize(qvComponent component, int *width, int *height);
qvBool qvSetComponentSize(qvComponent component, int width, int height);
qvBool qvAdjustComponentSize(qvComponent component);

qvBool qvSetSensitive(qvComponent component, qvBool flag);
void qvSetInitSenseLevel(void);
void setCurrentSenseLevel(long group, long level, int init_flag);

const char *qvGetComponentName(qvComponent component);
const char *qvGetComponentTitle(qvComponent component);
qvBool qvIsComponentType(qvComponent component, const char *name);
qvBool qvIsAncestor(qvComponent component, qvComponent target);
qvBool qvIsDescendant(qvComponent component, qvComponent target);
qvBool qvIsLastWindow(qvComponent component);
qvComponent qvGetNextWindow(qvComponent window, int dialogs_too);
qvComponent qvGetComponentParent(qvComponent component);
qvComponent qvGetComponentChild(qvComponent component);
qvComponent qvGetComponentNext(qvComponent component);
qvComponent qvGetChildParent(qvComponent component);
void *qvGetComponentUserData(qvComponent component);
qvBool qvIsComponentVisible(qvComponent component);
qvBool qvIsComponentSensitive(qvComponent component);
qvBool qvIsComponentCreated(qvComponent component);
qvBool qvIsWindowComponent(qvComponent component);
// A Dialog, or a frame of the dialog window type.
qvBool qvIsDialog(qvComponent component);
qvBool qvIsPrimitive(qvComponent component);
qvBool qvIsContainer(qvComponent component);
int qvGetCallbackReason(qvComponent component);
qvBool qvGetCallbackMousePosition(qvComponent component, int *x, int *y);
qvBool qvGetCallbackKeySym(qvComponent component, long *key_sym);
int qvGetCallbackKeyString(qvComponent component, char *buffer, int size, int *overflow);
qvBool qvAddCallback(qvComponent component, long call_types, qvCallbackFunc func, void *data);
qvBool qvRemoveCallback(qvComponent component, long call_types, qvCallbackFunc func, void *data);
qvBool qvSetTaskTrayVisible(qvComponent component, qvBool flag);

// The component of a native window, or null.
qvComponent qvGetComponentOfWindow(qvWinHandle hwnd);
// The live component of an id, or null.
qvComponent qvGetComponentOfId(long component_id);
qvWinHandle qvGetWindowHandle(qvComponent component);

// --- Primitive and window layer --------------------------------------------
void qvPrimitiveSetDefaultSize(qvComponent component);
void qvScaleComponentSize(qvComponent component);
unsigned qvGetVisibleStyle(qvComponent component);
qvBool qvSetToolTip(qvComponent component);
qvBool qvShowToolTipArch(qvComponent component);
int qvScaleByDPIX(int length);
int qvScaleByDPIY(int length);
qvBool qvGetScreenSizeArch(int *width, int *height);
// Makes the native object of a Primitive: parent window, id and visible
// style from the component; records the handle → component mapping.
qvWinHandle qvCreateNativeArch(qvComponent component, int kind, unsigned style, const char *text);
qvBool qvPrimitiveSetSensitiveArch(qvComponent component, qvBool flag);

// --- Dispatch ----------------------------------------------------------------
// The keyboard step of the main loop, before a message is dispatched: true
// when it consumed the message.
qvBool qvTranslateAllAcceleratorWin(const qvWinMessage *message);
qvBool qvAddPostEventFunc(qvComponent component, qvPostEventFunc func);
qvBool qvPostEvent(qvComponent component, long event_id, void *data);

// --- Modal frames -------------------------------------------------------------
qvComponent qvSetModalFrame(qvComponent window);
void qvReleaseModalFrame(qvComponent window);
qvComponent qvGetModalFrame(void);

#endif
