#ifndef QV_TOOLKIT_DIALOG_H
#define QV_TOOLKIT_DIALOG_H

#include <cstdarg>

#include "toolkit/qvComponent.h"

// The Dialog class, message boxes and help display.

typedef struct {
    long eDialogType;           // 0 plain, 1 information, 2 question, 3 warning, 4 error, 5 working
    long eMessageBoxButtonType; // 0 OK, 1 OK Cancel, 2 Yes No, 3 Yes No Cancel, 4 Retry Cancel, 5 OK Cancel
    long eDialogBoxButtonType;
    void *LFileFilters;
    void *LFileTypes;
    void *PFileFilterIndex;
    char *SInitialDir;
    char *SInitialFileName;
    int bPathMustExist;
    int bFileMustExist;
    int bOverwritePrompt;
    char *SInitialFont;
    char *SInitialColor;
    void *PParentWindow;
    int bDestructiveButton;
} qvDialogPart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvDialogPart dialog;
} qvDialogRec;

extern qvPrimitiveSubclassRec qvDialogClassRecord;

inline qvDialogPart &qvDialogOf(qvComponent c)
{
    return reinterpret_cast<qvDialogRec *>(c)->dialog;
}

// Message-box answers.
#define QV_RESPONSE_OK 0
#define QV_RESPONSE_CANCEL 1
#define QV_RESPONSE_YES 2
#define QV_RESPONSE_NO 3
#define QV_RESPONSE_RETRY 4

int qvCreateMessageBoxArg(qvComponent parent, const char *name, const char *message, const qvArg *args, int count);

template <typename... Pairs>
int qvCreateMessageBox(qvComponent parent, const char *name, const char *message, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreateMessageBoxArg(parent, name, message, args, count);
}

int qvPopupErrorMessage(qvComponent parent, const char *name, const char *format, ...) __attribute__((format(printf, 3, 4)));
int qvPopupWarningMessage(qvComponent parent, const char *name, const char *format, ...) __attribute__((format(printf, 3, 4)));
int qvPopupPlainMessage(qvComponent parent, const char *name, const char *format, ...) __attribute__((format(printf, 3, 4)));
const char *qvGetDialogTitle(qvComponent dialog);

// Questions in message boxes: whether to quit (true at once when the
// application object's bExitPrompt is off) and whether to overwrite a file;
// true for yes.
qvBool qvQuitPrompt(void);
qvBool qvOverwritePrompt(qvComponent component, const char *file_name);

#endif
