#ifndef QV_TOOLKIT_LAYOUT_H
#define QV_TOOLKIT_LAYOUT_H

#include "toolkit/qvComponent.h"

namespace qv::toolkit {

// The size of c along one axis, placing and sizing its children.
int getOptimumHeight(qvComponent c);
int getOptimumWidth(qvComponent c);
// c's own size (four passes of both axes) when it takes part in layout.
void getOptimumSize(qvComponent c);
// Applies the computed sizes to c and its subtree.
void setComponentsSize(qvComponent c);

} // namespace qv::toolkit

#endif
