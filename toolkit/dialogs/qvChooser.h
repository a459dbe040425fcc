#ifndef QV_TOOLKIT_CHOOSER_H
#define QV_TOOLKIT_CHOOSER_H

#include "toolkit/qvComponent.h"

// The standard choosers: colour, font, open and save file, folder. Each
// runs modally and answers a new text that the caller frees with xqvFree,
// or null when the user cancels. Their parameters are the Dialog class's.
// The title is "STitle", else the name when it is not empty, else the
// toolkit's text for the chooser's kind (QV_COLOR_SELECTION_TITLE,
// QV_FONT_SELECTION_TITLE, QV_OPEN_TITLE, QV_SAVE_TITLE,
// QV_DIR_SELECTION_TITLE) in the user's language.

char *xqvChooseColorArg(qvComponent parent, const char *name, const qvArg *args, int count);
char *xqvChooseFontArg(qvComponent parent, const char *name, const qvArg *args, int count);
// mode 0 open, 1 save, 2 folder.
char *xqvPopupFileSelectionBoxArg(qvComponent parent, const char *name, int mode, const qvArg *args, int count);

#define QV_DEFINE_CHOOSER(function, call)                                    \
    template <typename... Pairs>                                             \
    char *function(qvComponent parent, const char *name, Pairs... pairs)     \
    {                                                                        \
        qvArg args[QV_MAX_PARAM_ARGS] = {};                                  \
        const int count = qvCollectArgs(args, pairs...);                     \
        return call;                                                         \
    }

QV_DEFINE_CHOOSER(xqvChooseColor, xqvChooseColorArg(parent, name, args, count))
QV_DEFINE_CHOOSER(xqvChooseFont, xqvChooseFontArg(parent, name, args, count))
QV_DEFINE_CHOOSER(xqvGetOpenFileName, xqvPopupFileSelectionBoxArg(parent, name, 0, args, count))
QV_DEFINE_CHOOSER(xqvGetSaveFileName, xqvPopupFileSelectionBoxArg(parent, name, 1, args, count))
QV_DEFINE_CHOOSER(xqvGetSelectedDirName, xqvPopupFileSelectionBoxArg(parent, name, 2, args, count))

#endif
