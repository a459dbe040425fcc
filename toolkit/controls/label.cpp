/*
 * Implements the label class and the title handling that buttons reuse. labelCreate passes the
 * text from labelText and an alignment style to the native control; after a parameter setting,
 * pushNewTitle sends a title that differs from the saved copy.
 */
#include <cstddef>

#include "toolkit/controls/labelText.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/qvButton.h"

// Labels: a static text, centred, right-aligned or left-aligned, no wrap.

namespace {

const qvParamRec labelParams[] = {
    {"eAlignment", 5, offsetof(qvLabelRec, label) + offsetof(qvLabelPart, eAlignment), "1"},
};

void labelPartInit(qvComponent c)
{
    qvComponentOf(c).bSpacingOn = 1;
}

// An eAlignment of 1, the default, centres and 2 aligns right; other values add no style bit,
// which leaves the text at the left.
unsigned alignmentStyle(long alignment)
{
    if (alignment == 1) return QV_WS_ALIGN_CENTER;
    if (alignment == 2) return QV_WS_ALIGN_RIGHT;
    return 0;
}

qvBool labelCreate(qvComponent c)
{
    return qv::toolkit::createControl(c, QV_WIN_LABEL, alignmentStyle(qvLabelOf(c).eAlignment), qv::toolkit::labelText(c)) != 0;
}

qvBool labelSetParams(qvComponent c)
{
    qv::toolkit::pushNewTitle(c);
    return 1;
}

} // namespace

// The literal 1 is the number of rows in labelParams and has to grow with that table.
qvPrimitiveSubclassRec qvLabelClassRecord = {
    {"Label", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvLabelRec), 1, labelParams, labelPartInit,
     nullptr, 0, nullptr, nullptr, labelCreate, nullptr, labelSetParams, nullptr},
    qvInheritedComponentPart(1, 0, 0),
    {nullptr},
    {nullptr},
};

namespace qv::toolkit {

// The returned pointer belongs to the component or is a literal, so it must not be freed. An
// STitle of "Save" gives "Save"; an empty one on a component named "ok" gives "ok".
const char *labelText(qvComponent c)
{
    const char *title = qvComponentOf(c).STitle;
    if (title != nullptr && title[0] != '\0') return title;
    return c->object.name != nullptr ? c->object.name : "";
}

void pushNewTitle(qvComponent c)
{
    const auto *old = static_cast<const qvComponentRec *>(c->object.saved_copy);
    const char *title = qvComponentOf(c).STitle;
    // A null or empty title is not sent, so the control keeps its present text; the fallback to
    // the name applies at creation.
    if (old == nullptr || title == nullptr || title[0] == '\0' || qvStringEqual(title, old->component.STitle)) return;
    if (qvPrimitiveOf(c).hwnd != 0) backend().setText(qvPrimitiveOf(c).hwnd, title);
}

} // namespace qv::toolkit
