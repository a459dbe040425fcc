#ifndef GENERATEVLF_VLF_MESSAGES_H
#define GENERATEVLF_VLF_MESSAGES_H

#include <string>

#include "toolkit/qvComponent.h"

// Message boxes of the generator: the text is looked up (qvGetString) and
// formatted; the answer is the toolkit's (QV_RESPONSE_*).
#define VLF_DIALOG_INFORMATION 1
#define VLF_DIALOG_QUESTION 2
#define VLF_DIALOG_WARNING 3
#define VLF_DIALOG_ERROR 4
#define VLF_BUTTONS_OK 0
#define VLF_BUTTONS_OK_CANCEL 1
#define VLF_BUTTONS_YES_NO 2

// A null title takes the toolkit's title of the dialog type.
int vlfShowMessage(qvComponent parent, const char *title, int type, int buttons, const char *text, ...);
// The text looked up and formatted as a message box shows it.
std::string vlfMessageText(const char *text, ...);

#endif
