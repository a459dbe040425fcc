/*
 * Creates a child component, but only under a parent that is non-null, already created and of a
 * container class; otherwise it answers nullptr.
 */
#include "toolkit/core/componentInternal.h"
#include "toolkit/qvButton.h"

qvComponent qvCreateWidgetArg(qvComponentClass widget_class, const char *type_name, qvComponent parent, const char *name,
                              const qvArg *args, int count)
{
    if (parent == nullptr || !qvIsObjectCreated(parent) || !qv::toolkit::isContainerClass(parent)) return nullptr;
    return qvCreateComponentArg(widget_class, type_name, name, parent, args, count);
}
