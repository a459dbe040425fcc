#ifndef QV_TOOLKIT_LABEL_TEXT_H
#define QV_TOOLKIT_LABEL_TEXT_H

#include "toolkit/qvComponent.h"

namespace qv::toolkit {

// What a label or button shows: STitle, else the name, else "".
const char *labelText(qvComponent c);
// Sends a title changed by the last parameter setting to the control.
void pushNewTitle(qvComponent c);

} // namespace qv::toolkit

#endif
