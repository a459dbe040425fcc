/*
 * Defines the Dialog component class, whose record carries the parameters of message boxes and
 * choosers, and shows message boxes through the backend. A box is made by creating a Dialog from
 * the arguments, deriving its buttons, icon and title from the fields, showing it, and destroying
 * the component once the answer is known. The popup functions format their text first and fall
 * back to the error stream when no box can be shown. The quit and overwrite prompts are yes/no
 * boxes reduced to a true or false result.
 */
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

#include "base/qvDebug.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/core/qvMainLoop.h"
#include "toolkit/qvDialog.h"

// The Dialog class and the message boxes.

namespace {

// The offset counts from the start of the whole record, not of the dialog part, hence the sum of
// two offsets.
#define DIALOG_FIELD(f) (offsetof(qvDialogRec, dialog) + offsetof(qvDialogPart, f))

// Each row ties a parameter name to its field and gives the default as text. bPathMustExist is on
// by default, so the file chooser refuses a path in a missing folder unless the caller turns this
// off; the other two file checks must be asked for.
const qvParamRec dialogParams[] = {
    {"eDialogType", 5, DIALOG_FIELD(eDialogType), "0"},
    {"eMessageBoxButtonType", 5, DIALOG_FIELD(eMessageBoxButtonType), "0"},
    {"eDialogBoxButtonType", 5, DIALOG_FIELD(eDialogBoxButtonType), "0"},
    {"LFileFilters", 7, DIALOG_FIELD(LFileFilters), nullptr},
    {"LFileTypes", 7, DIALOG_FIELD(LFileTypes), nullptr},
    {"PFileFilterIndex", 7, DIALOG_FIELD(PFileFilterIndex), nullptr},
    {"SInitialDir", 7, DIALOG_FIELD(SInitialDir), nullptr},
    {"SInitialFileName", 7, DIALOG_FIELD(SInitialFileName), nullptr},
    {"bPathMustExist", 7, DIALOG_FIELD(bPathMustExist), "1"},
    {"bFileMustExist", 7, DIALOG_FIELD(bFileMustExist), "0"},
    {"bOverwritePrompt", 7, DIALOG_FIELD(bOverwritePrompt), "0"},
    {"SInitialFont", 7, DIALOG_FIELD(SInitialFont), nullptr},
    {"SInitialColor", 7, DIALOG_FIELD(SInitialColor), nullptr},
    {"PParentWindow", 5, DIALOG_FIELD(PParentWindow), nullptr},
    {"bDestructiveButton", 5, DIALOG_FIELD(bDestructiveButton), "0"},
};

// Succeeds without building a window: the component only holds parameters, and the backend shows
// the actual dialog later.
qvBool dialogCreate(qvComponent)
{
    return 1;
}

// Combines the button set with an icon. Button type 2 with dialog type 3 gives QV_MB_YESNO |
// QV_MB_ICONWARNING. Dialog types 0 and 2 add no icon, and a button type outside 0 to 5 adds no
// button bits.
unsigned boxType(const qvDialogPart &d)
{
    static const unsigned buttons[] = {QV_MB_OK, QV_MB_OKCANCEL, QV_MB_YESNO, QV_MB_YESNOCANCEL, QV_MB_RETRYCANCEL,
                                       QV_MB_OKCANCEL};
    unsigned type = d.eMessageBoxButtonType >= 0 && d.eMessageBoxButtonType <= 5 ? buttons[d.eMessageBoxButtonType] : 0u;
    if (d.eDialogType == 1) type |= QV_MB_ICONINFORMATION;
    else if (d.eDialogType == 3) type |= QV_MB_ICONWARNING;
    else if (d.eDialogType == 4 || d.eDialogType == 5) type |= QV_MB_ICONERROR;
    return type;
}

// An answer not listed here counts as OK, so a caller sees OK for unknown values too.
int response(int answer)
{
    switch (answer) {
    case QV_ANSWER_CANCEL:
        return QV_RESPONSE_CANCEL;
    case QV_ANSWER_YES:
        return QV_RESPONSE_YES;
    case QV_ANSWER_NO:
        return QV_RESPONSE_NO;
    case QV_ANSWER_RETRY:
        return QV_RESPONSE_RETRY;
    default:
        return QV_RESPONSE_OK;
    }
}

int popupMessageBox(qvComponent dialog, const char *message)
{
    qvSetRealized(qvGetApplication());
    qvWinBackendInterface &b = qv::toolkit::backend();
    // The active window is noted before the box appears and brought back afterwards. It may have
    // gone while the box was open, so its existence is checked first.
    const qvWinHandle foreground = b.activeWindow();
    const int answer = b.messageBox(0, message != nullptr ? message : "", qvGetDialogTitle(dialog), boxType(qvDialogOf(dialog)));
    if (foreground != 0 && b.exists(foreground)) b.setForeground(foreground);
    return response(answer);
}

std::string format(const char *text, va_list args)
{
    va_list copy;
    // The first vsnprintf only measures and uses up the list it is given, so it gets a copy and
    // args stays fresh for the second call.
    va_copy(copy, args);
    const int length = vsnprintf(nullptr, 0, text, copy);
    va_end(copy);
    // A negative length is a formatting error; it gives an empty string, just as empty text does.
    if (length <= 0) return "";
    // The extra byte is room for the terminator that vsnprintf writes, and resize removes it
    // again: "abc" measures 3, is written into 4 bytes and ends with size 3.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(out.data(), out.size(), text, args);
    out.resize(static_cast<size_t>(length));
    return out;
}

// A box is possible if the parent has been created or the toolkit is initialized. Before that, as
// during startup, the text goes to the error stream, if there is one, and the result is 0.
int popupMessage(qvComponent parent, const char *name, long type, const std::string &message)
{
    if ((parent != nullptr && qvIsObjectCreated(parent)) || qvIsInitialized())
        return qvCreateMessageBox(parent, name, message.c_str(), "eDialogType", type, "eMessageBoxButtonType", 0, nullptr);
    if (FILE *stream = qvGetStderr()) {
        fputs(message.c_str(), stream);
        fflush(stream);
    }
    return 0;
}

} // namespace

qvPrimitiveSubclassRec qvDialogClassRecord = {
    {"Dialog", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvDialogRec),
     static_cast<int>(sizeof dialogParams / sizeof dialogParams[0]), dialogParams, nullptr, nullptr, 0, nullptr, nullptr,
     dialogCreate, nullptr, nullptr, nullptr},
    qvInheritedComponentPart(1, 1, 1),
    {nullptr},
    {nullptr},
};

// The dialog must live until the box has closed, since the title and box type are read from it. If
// it cannot be created, nothing is shown and the answer is OK.
int qvCreateMessageBoxArg(qvComponent parent, const char *name, const char *message, const qvArg *args, int count)
{
    qvComponent dialog = qvCreateComponentArg(reinterpret_cast<qvComponentClass>(&qvDialogClassRecord), "MessageDialog", name,
                                              parent, args, count);
    if (dialog == nullptr) return QV_RESPONSE_OK;
    const int answer = popupMessageBox(dialog, message);
    qvDestroyComponent(dialog, 0);
    return answer;
}

// The variable arguments are turned into a finished string here, so popupMessage takes plain text
// and never reads the message as a format.
#define QV_DEFINE_POPUP_MESSAGE(function, type)                                      \
    int function(qvComponent parent, const char *name, const char *text, ...)        \
    {                                                                                \
        va_list args;                                                                \
        va_start(args, text);                                                        \
        const std::string message = format(text, args);                              \
        va_end(args);                                                                \
        return popupMessage(parent, name, type, message);                            \
    }

// The number becomes eDialogType: 4 brings the error icon and title, 3 those of a warning, and 0 a
// plain message without an icon.
QV_DEFINE_POPUP_MESSAGE(qvPopupErrorMessage, 4)
QV_DEFINE_POPUP_MESSAGE(qvPopupWarningMessage, 3)
QV_DEFINE_POPUP_MESSAGE(qvPopupPlainMessage, 0)

const char *qvGetDialogTitle(qvComponent dialog)
{
    if (dialog == nullptr) return "";
    const char *title = qvGetComponentTitle(dialog);
    if (title[0] != '\0') return title;
    // Indexed by eDialogType, so the order matters; type 3 picks the warning title. Type 0 and
    // values outside the table use the first entry.
    static const char *const keys[] = {QV_MESSAGE_TITLE, QV_INFORMATION_TITLE, QV_QUESTION_TITLE,
                                       QV_WARNING_TITLE, QV_ERROR_TITLE,       QV_WORKING_TITLE};
    const long type = qvIsComponentType(dialog, "Dialog") ? qvDialogOf(dialog).eDialogType : 0;
    return qvGetString(type >= 1 && type <= 5 ? keys[type] : keys[0]);
}

// Returns 1 when the program may quit. The question is asked only if an application exists and its
// bExitPrompt can be read and is 1; in all other cases quitting goes ahead at once.
qvBool qvQuitPrompt(void)
{
    qvComponent application = qvGetApplication();
    int exitPrompt = 1;
    if (application == nullptr || qvGetParams(application, "bExitPrompt", &exitPrompt, nullptr) == 0 || exitPrompt != 1)
        return 1;
    const int answer = qvCreateMessageBox(nullptr, qvGetString(QV_QUIT_QUESTION_TITLE), qvGetString(QV_QUIT_QUESTION_MESSAGE),
                                          "eDialogType", 2, "eMessageBoxButtonType", 2, nullptr);
    return answer == 2;
}

qvBool qvOverwritePrompt(qvComponent c, const char *file_name)
{
    char message[2048];
    // The translated text is used as a format and must take exactly one string, the file name. A
    // result longer than 2047 bytes is cut.
    snprintf(message, sizeof message, qvGetString(QV_OVERWRITE_PROMPT_MESSAGE), file_name != nullptr ? file_name : "");
    const int answer = qvCreateMessageBox(c, qvGetString(QV_OVERWRITE_PROMPT_TITLE), message, "eDialogType", 3,
                                          "eMessageBoxButtonType", 2, nullptr);
    return answer == 2;
}
