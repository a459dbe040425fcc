/*
 * Defines the Container class and creates boxes from it. The size argument enters as the iSize
 * parameter, and containerCreate turns it into a height or a width according to the parent's
 * orientation before it asks the back end for a panel. createSizedArg takes the class as an
 * argument, so the same steps can serve other sized components.
 */
#include <cstddef>

#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvContainer.h"

// Boxes: windows of the toolkit's own that lay out their children, with an
// optional etched border and title drawn by the back end.

namespace {

#define CONTAINER_FIELD(f) (offsetof(qvContainerRec, container) + offsetof(qvContainerPart, f))

const qvParamRec containerParams[] = {
    {"bBorderOn", 5, CONTAINER_FIELD(bBorderOn), "0"},
    {"bTitleOn", 5, CONTAINER_FIELD(bTitleOn), "0"},
    {"bUseTextHeight", 1, CONTAINER_FIELD(bUseTextHeight), "0"},
    {"iSize", 5, CONTAINER_FIELD(iSize), "0"},
    {"iTabItemIndex", 1, offsetof(qvContainerRec, primitive) + offsetof(qvPrimitivePart, index), "-1"},
};

// The height of a title's text line: the back end draws the title in the
// space the title's top offset keeps above the box.
constexpr int titleTextHeight = 16;

void containerPartInit(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    p.eOrientation = 1;
    p.iMarginWidth = p.iMarginHeight = p.iSpacing = 7;
}

qvBool containerCreate(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    qvContainerPart &box = qvContainerOf(c);
    if (!qv::toolkit::isContainerClass(c)) return 0;
    p.x = p.y = 0;
    // In a parent with nonzero eOrientation, or with no parent, iSize is a height; otherwise it is
    // a width.
    const bool column = p.parent == nullptr || qvComponentOf(p.parent).eOrientation != 0;
    // Replaces the iSize that was passed in: with the initial margin of 7 this gives 2 * 7 + 18 =
    // 32.
    if (box.bUseTextHeight == 1 && column) box.iSize = 2 * p.iMarginHeight + 18;
    if (column) {
        p.iWidth = 0;
        // With a percentage set, iSize goes to require_height and the height itself stays 0;
        // without one, iSize is the height. The width branch below mirrors this.
        if (p.percentage_height >= 0) {
            p.require_height = box.iSize;
            p.iHeight = 0;
        } else {
            p.iHeight = box.iSize;
        }
    } else {
        p.iHeight = 0;
        if (p.percentage_width >= 0) {
            p.require_width = box.iSize;
            p.iWidth = 0;
        } else {
            p.iWidth = box.iSize;
        }
    }
    if (!p.bDisableInitialScaling) qvScaleComponentSize(c);
    const bool titled = box.bBorderOn == 1 && box.bTitleOn == 1;
    if (box.bBorderOn == 1) p.border = qvScaleByDPIX(2);
    if (titled) {
        // Added to the offset already there. Of these 20 units the title's text line takes 16, and
        // both are scaled here on their own.
        p.top_offset += qvScaleByDPIY(20);
        p.title_height = qvScaleByDPIY(titleTextHeight);
    }
    unsigned style = 0;
    if (box.bBorderOn == 1) style |= titled ? QV_WS_BORDER : (QV_WS_BORDER | QV_WS_SUNKEN);
    const char *text = titled ? qvGetComponentTitle(c) : "";
    return qvCreateNativeArch(c, QV_WIN_PANEL, style, text) != 0;
}

} // namespace

qvPrimitiveSubclassRec qvContainerClassRecord = {
    {"Container", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvContainerRec),
     static_cast<int>(sizeof containerParams / sizeof containerParams[0]), containerParams, containerPartInit, nullptr,
     0, nullptr, nullptr, containerCreate, nullptr, nullptr, nullptr},
    qvInheritedComponentPart(1, 0, 1),
    {nullptr},
    {nullptr},
};

qvComponent qvCreateBoxArg(qvComponent parent, const char *name, int size, const qvArg *args, int count)
{
    return qv::toolkit::createSizedArg(reinterpret_cast<qvComponentClass>(&qvContainerClassRecord), "Box", parent, name,
                                       size, args, count);
}

qvComponent qv::toolkit::createSizedArg(qvComponentClass component_class, const char *type_name, qvComponent parent,
                                        const char *name, int size, const qvArg *args, int count)
{
    if (parent == nullptr || !qvIsObjectCreated(parent) || !isContainerClass(parent)) return nullptr;
    // The one slot beyond QV_MAX_PARAM_ARGS is for iSize, which goes first. Arguments that would
    // not fit are dropped without an error, and a null args counts as none.
    qvArg all[QV_MAX_PARAM_ARGS + 1] = {};
    all[0] = {"iSize", size};
    int n = 1;
    for (int i = 0; i < count && args != nullptr && n < QV_MAX_PARAM_ARGS + 1; i++) all[n++] = args[i];
    return qvCreateComponentArg(component_class, type_name, name, parent, all, n);
}
