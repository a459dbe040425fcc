#include "examplegui/vlfMessages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "toolkit/core/qvLanguage.h"
#include "toolkit/qvDialog.h"

int vlfShowMessage(qvComponent parent, const char *title, int type, int buttons, const char *text, ...)
{
    const char *format = qvGetString(text);
    va_list args, copy;
    va_start(args, text);
    va_copy(copy, args);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0) vsnprintf(message.data(), message.size(), format, args);
    va_end(args);
    message.resize(length > 0 ? static_cast<size_t>(length) : 0);
    // A message box's name is its title; without one the toolkit titles the
    // box by its type ("Error", "Question", ...).
    return qvCreateMessageBox(parent, title != nullptr ? qvGetString(title) : nullptr, message.c_str(), "eDialogType",
                              type, "eMessageBoxButtonType", buttons, nullptr);
}
