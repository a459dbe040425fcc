#ifndef QV_TOOLKIT_FORWARDING_H
#define QV_TOOLKIT_FORWARDING_H

#include "toolkit/qvComponent.h"

// Size methods of a composite that forwards them to one inner component
// (a dialog box to its frame, a parameter field to its row box).
namespace qv::toolkit {

template <qvComponent (*Inner)(qvComponent)>
struct ForwardSize {
    static qvBool setSize(qvComponent c, int width, int height) { return qvSetComponentSize(Inner(c), width, height); }
    static qvBool getSize(qvComponent c, int *width, int *height) { return qvGetSize(Inner(c), width, height); }
    static qvBool clientSize(qvComponent c, int *width, int *height) { return qvGetClientSize(Inner(c), width, height); }
};

} // namespace qv::toolkit

#endif
