#include "toolkit/core/componentInternal.h"
#include "toolkit/menus/menuFamily.h"
#include "toolkit/menus/qvTabBox.h"
#include "toolkit/menus/qvToolBar.h"

// Notifications of native controls: a tab picked by the user shows its
// page; a tool button's tool tip is its item's description.
int qv::toolkit::processNotifyMessage(qvComponent c, const qvWinNotify *header, intptr_t *result)
{
    *result = 0;
    if (header == nullptr) return 0;
    if (header->code == QV_TTN_GETDISPINFO) {
        qvComponent item = qvGetComponentOfId(static_cast<long>(header->id));
        if (item == nullptr || !qvIsToolItem(item)) return 0;
        const char *text = qvComponentOf(item).SDescription;
        if (text != nullptr && text[0] != '\0') *result = reinterpret_cast<intptr_t>(text);
        return 1;
    }
    qvComponent from = qvGetComponentOfWindow(header->from);
    if (from == nullptr || !(from == c || qvIsDescendant(from, c))) return 0;
    if (qvIsTabBox(from)) {
        if (header->code == QV_TCN_SELCHANGE) qvMapTabItem(from, qvGetSelectedTabIndex(from));
        return 1;
    }
    return 0;
}
