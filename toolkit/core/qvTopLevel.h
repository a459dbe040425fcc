/*
 * Lays out the application object as three structs in a row: the generic instance header, a part
 * of settings and a part of native state. Two inline accessors reinterpret a component as this
 * record and return a reference into it, so a write through them changes the object itself.
 */
#ifndef QV_TOOLKIT_TOPLEVEL_H
#define QV_TOOLKIT_TOPLEVEL_H

#include "platform/window/qvWinTypes.h"
#include "toolkit/core/qvMainLoop.h"

// The fields of the application object.

typedef struct {
    char *SLanguage;
    char *SIconName;
    char *SInformation;
    int bAltCtrlSwap;
    int bExitPrompt;
    int bClosePrompt;
    int bModifiedClosePrompt;
    int bThreadSafe;
    int bUseWindowMenu;
    char *SUniqueApplicationId;
    char *SApplicationDomainId;
    char *SHelpPath;
    qvFunction FTopLevelCallbackFunc;
    void *PTopLevelCallbackData;
    long lPermissions;
    long lAcceptedPermissions;
    long lDisabledPermissions;
    long lAskedPermissions;
    int *argcp;
    char ***argvp;
    void *graphics_head;
    void *graphics_tail;
} qvTopLevelPart;

typedef struct {
    int main_thread_id;
    void *instance;
    void *prev_instance;
    int show_command;
    qvWinMessage message; // the message of the current step
    void *gui_font;
    void *null_pen;
    void *null_brush;
    void *face_brush;
    void *main_lock;
    int realized;
    int version_major;
    int version_minor;
    int platform_id;
    int dpi_x;
    int dpi_y;
} qvTopLevelArchPart;

// The header must stay first, because generic operations read any instance through it.
typedef struct {
    qvObjectPart object;
    qvTopLevelPart top;
    qvTopLevelArchPart arch;
} qvTopLevelRec;

// The cast checks nothing: c must be non-null and the application object.
inline qvTopLevelPart &qvTopLevelOf(qvComponent c)
{
    return reinterpret_cast<qvTopLevelRec *>(c)->top;
}
inline qvTopLevelArchPart &qvTopLevelArchOf(qvComponent c)
{
    return reinterpret_cast<qvTopLevelRec *>(c)->arch;
}

#endif
