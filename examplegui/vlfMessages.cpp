/*
 * Turns a text key and printf-style arguments into a finished message, returned as a string or
 * shown in a box. Both public functions hand their argument list to formatMessage, which formats
 * with the looked-up text, so a translation must take the same arguments as its key.
 */
#include "examplegui/vlfMessages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "toolkit/core/qvLanguage.h"
#include "toolkit/qvDialog.h"

namespace {

std::string formatMessage(const char *text, va_list args)
{
    const char *format = qvGetString(text);
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // formatting.
    va_copy(copy, args);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    // One byte more for the terminator: five characters need six bytes, and the resize drops the
    // sixth.
    std::string message(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(message.data(), message.size(), format, args);
    message.resize(static_cast<size_t>(length));
    return message;
}

} // namespace

std::string vlfMessageText(const char *text, ...)
{
    va_list args;
    va_start(args, text);
    std::string message = formatMessage(text, args);
    va_end(args);
    return message;
}

int vlfShowMessage(qvComponent parent, const char *title, int type, int buttons, const char *text, ...)
{
    va_list args;
    va_start(args, text);
    const std::string message = formatMessage(text, args);
    va_end(args);
    // A message box's name is its title; without one the toolkit titles the
    // box by its type ("Error", "Question", ...).
    return qvCreateMessageBox(parent, title != nullptr ? qvGetString(title) : nullptr, message.c_str(), "eDialogType",
                              type, "eMessageBoxButtonType", buttons, nullptr);
}
