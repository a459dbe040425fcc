/*
 * Creates, finds, updates and frees the graphics objects, which hold a pen, colours, a drawing
 * mode and a font. The application object keeps them in a doubly linked list with new ones at the
 * tail, so creating and finding need that object to exist. graphicsCreate, reached through the
 * class record, turns parameters into the native part, and graphicsPartFree unlinks an object and
 * frees its font. The standard graphics are ordinary named objects whose foreground can be brought
 * into line with the system colours.
 */
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvColor.h"
#include "toolkit/core/qvFont.h"
#include "toolkit/core/qvMainLoop.h"
#include "toolkit/core/qvTopLevel.h"
#include "toolkit/drawing/qvGraphics.h"

// Graphics objects: their parameters, their native part and the list the
// application object keeps them in.

namespace {

#define GRAPHICS_FIELD(f) (offsetof(qvGraphicsRec, graphics) + offsetof(qvGraphicsPart, f))

// Defaults are written as strings. The pixels start as 0, which is black, and 16777215, which is
// 0xFFFFFF, white.
const qvParamRec graphicsParams[] = {
    {"SFontName", 7, GRAPHICS_FIELD(SFontName), nullptr},
    {"SForeground", 7, GRAPHICS_FIELD(SForeground), nullptr},
    {"SBackground", 7, GRAPHICS_FIELD(SBackground), nullptr},
    {"lForegroundPixel", 7, GRAPHICS_FIELD(lForegroundPixel), "0"},
    {"lBackgroundPixel", 7, GRAPHICS_FIELD(lBackgroundPixel), "16777215"},
    {"eLineType", 7, GRAPHICS_FIELD(eLineType), "0"},
    {"iLineWidth", 7, GRAPHICS_FIELD(iLineWidth), "1"},
    {"eGraphicsMode", 7, GRAPHICS_FIELD(eGraphicsMode), "0"},
    {"eStringAlignment", 7, GRAPHICS_FIELD(eStringAlignment), "0"},
    {"iStringRotation", 7, GRAPHICS_FIELD(iStringRotation), "0"},
    {"eStringRotationFailedAlignment", 7, GRAPHICS_FIELD(eStringRotationFailedAlignment), "0"},
    {"bUseAntiAliasDraw", 7, GRAPHICS_FIELD(bUseAntiAliasDraw), "0"},
    {"bUseAntiAliasFont", 7, GRAPHICS_FIELD(bUseAntiAliasFont), "1"},
};

int userCounter = 0;

qvTopLevelPart *topLevel()
{
    qvComponent application = qvGetApplication();
    return application != nullptr ? &qvTopLevelOf(application) : nullptr;
}

// Gives the native part a valid state before the parameters are applied. Zeroing leaves the font
// description null, so the first freeFont has nothing to free.
void graphicsPartInit(qvComponent g)
{
    qvGraphicsOf(g).next = qvGraphicsOf(g).prev = nullptr;
    qvGraphicsArchPart &a = qvGraphicsArchOf(g);
    memset(&a, 0, sizeof a);
    a.pen.style = QV_PEN_NULL;
    a.foreground.null = a.background.null = 1;
    a.rop = QV_ROP_COPY;
}

void freeFont(qvGraphicsArchPart &a)
{
    if (a.font.description != nullptr) pango_font_description_free(a.font.description);
    a.font.description = nullptr;
}

// Unlinks the object wherever it stands in the list. Both the head and tail updates and the
// joining of the neighbours read p.next and p.prev, so those are cleared last.
void graphicsPartFree(qvComponent g)
{
    freeFont(qvGraphicsArchOf(g));
    qvTopLevelPart *top = topLevel();
    qvGraphicsPart &p = qvGraphicsOf(g);
    if (top != nullptr) {
        if (top->graphics_head == g) top->graphics_head = p.next;
        if (top->graphics_tail == g) top->graphics_tail = p.prev;
    }
    if (p.prev != nullptr) qvGraphicsOf(p.prev).next = p.next;
    if (p.next != nullptr) qvGraphicsOf(p.next).prev = p.prev;
    p.next = p.prev = nullptr;
}

// Line types 0 to 4 are used as the pen style as they stand; a value outside, such as 5 or -1,
// gives the null pen.
qvDrawPen createPenWin(long lineType, int width, unsigned long pixel)
{
    // Every platform here draws wide styled lines: the pen keeps its width
    // whatever its style.
    const int style = lineType >= 0 && lineType <= 4 ? static_cast<int>(lineType) : QV_PEN_NULL;
    qvDebug(50, "qvCreatePenWin", "line_type = %ld, line_width = %d, pixel = %lx\n", lineType, width, pixel);
    return {style, width, pixel};
}

void setFontArch(qvComponent g)
{
    qvGraphicsPart &p = qvGraphicsOf(g);
    qvGraphicsArchPart &a = qvGraphicsArchOf(g);
    freeFont(a);
    qvLOGFONT lf;
    qvFontNameToLOGFONT(p.SFontName, &lf);
    // The font record takes its angles in tenths of a degree: a rotation of 90 becomes 900.
    lf.escapement = lf.orientation = static_cast<long>(p.iStringRotation) * 10;
    qvDebug(20, "qvSetFontArch", "string_rotaiton = %d\n", p.iStringRotation);
    // The description is built from a family name, so a fixed-pitch font without a face name would
    // lose its pitch; the family name "fixed" stands in for it.
    const bool fixed = (lf.pitch_and_family & QV_PITCH_MASK) == QV_FIXED_PITCH && lf.face_name[0] == '\0';
    a.font.description = qvCreateFontDescription(fixed ? "fixed" : lf.face_name, lf.weight, lf.italic, lf.height);
    a.font.escapement = lf.escapement;
    a.font.weight = lf.weight;
    a.font.italic = lf.italic;
}

// Whether a colour name was given anew: at creation, or set to another
// string since.
bool nameIsNew(const char *now, const char *before, bool creating)
{
    if (now == nullptr || now[0] == '\0') return false;
    return creating || now != before;
}

// Serves both creation and a parameter change, told apart by saved_copy, the record before the
// change, which is null at creation. The pen and colours are derived afresh on both occasions, the
// font when its inputs call for it.
qvBool graphicsCreate(qvComponent g)
{
    qvDebug(20, "qvGraphicsCreate", "in: %s\n", g->object.name != nullptr ? g->object.name : "");
    const auto *old = static_cast<const qvGraphicsRec *>(g->object.saved_copy);
    const bool creating = old == nullptr;
    qvGraphicsPart &p = qvGraphicsOf(g);
    qvGraphicsArchPart &a = qvGraphicsArchOf(g);

    // A changed pixel makes the stored name stale, so it wins and the name is dropped. Otherwise a
    // new name sets the pixel, which means that at creation a name overrides the pixel parameter.
    // The background below follows the same rule.
    if (!creating && p.lForegroundPixel != old->graphics.lForegroundPixel) {
        qvDebug(20, "qvGraphicsCreate", "pixel set: fg_pixel = %lx (old: %lx)\n", p.lForegroundPixel,
                old->graphics.lForegroundPixel);
        xqvFree(p.SForeground);
        p.SForeground = nullptr;
    } else if (nameIsNew(p.SForeground, creating ? nullptr : old->graphics.SForeground, creating)) {
        p.lForegroundPixel = static_cast<long>(qvColorNameToPixel(p.SForeground));
        qvDebug(20, "qvGraphicsCreate", "foreground set: %s (fg_pixel = %lx)\n", p.SForeground, p.lForegroundPixel);
    }
    if (!creating && p.lBackgroundPixel != old->graphics.lBackgroundPixel) {
        qvDebug(20, "qvGraphicsCreate", "pixel set: bg_pixel = %lx\n", p.lBackgroundPixel);
        xqvFree(p.SBackground);
        p.SBackground = nullptr;
    } else if (nameIsNew(p.SBackground, creating ? nullptr : old->graphics.SBackground, creating)) {
        p.lBackgroundPixel = static_cast<long>(qvColorNameToPixel(p.SBackground));
        qvDebug(20, "qvGraphicsCreate", "background set: %s\n", p.SBackground);
    }

    qvDebug(20, "qvGraphicsCreateArch", "fg_pixel = %lx, bg_pixel = %lx\n", p.lForegroundPixel, p.lBackgroundPixel);
    // Keeps the 24 colour bits: a pixel of -1 becomes 0xFFFFFF.
    const unsigned long fg = static_cast<unsigned long>(p.lForegroundPixel) & 0xFFFFFF;
    const unsigned long bg = static_cast<unsigned long>(p.lBackgroundPixel) & 0xFFFFFF;
    a.pen = createPenWin(p.eLineType, p.iLineWidth, fg);
    a.foreground = {0, fg};
    a.background = {0, bg};
    // A mode outside 0 to 4 leaves the previous one in place, which for a new object is
    // QV_ROP_COPY from graphicsPartInit.
    if (p.eGraphicsMode >= 0 && p.eGraphicsMode <= 4) a.rop = static_cast<int>(p.eGraphicsMode);

    // The font depends on its name and the rotation, so a change of colour leaves an existing
    // description alone. Names are compared by content here, not by pointer.
    bool font = creating || a.font.description == nullptr;
    if (!creating) {
        const char *before = old->graphics.SFontName;
        if (p.SFontName != nullptr && p.SFontName[0] != '\0' && (before == nullptr || strcmp(before, p.SFontName) != 0))
            font = true;
        if (p.iStringRotation != old->graphics.iStringRotation) font = true;
    }
    if (font) {
        qvDebug(20, "qvGraphicsCreate", "call qvSetFontArch\n");
        setFontArch(g);
    }
    qvDebug(20, "qvGraphicsCreate", "done\n");
    return 1;
}

struct GraphicsClassRec {
    qvObjectClassPart object;
    qvReservedClassPart graphics;
};

GraphicsClassRec graphicsClass = {
    {"Graphics", nullptr, sizeof(qvGraphicsRec), static_cast<int>(sizeof graphicsParams / sizeof graphicsParams[0]),
     graphicsParams, graphicsPartInit, graphicsPartFree, 0, nullptr, nullptr, graphicsCreate, nullptr, graphicsCreate,
     nullptr},
    {nullptr},
};

// The standard graphics names by their system-colour index.
const char *const standardNames[] = {
    "qvBackgroundGraphics", "qvTopShadowGraphics", "qvBottomShadowGraphics", "qvBlackGraphics",
    "qvWhiteGraphics",      "qvHighlightGraphics", "qvDarkShadowGraphics",   "qvFocusGraphics",
    "qvTabBackgroundGraphics", "qvProgressBarGraphics", "qvLabelStringGraphics",
};

// Asks the window backend and keeps the 24 colour bits; without a backend, or when it has no
// answer, the fallback is returned.
unsigned long systemColor(int which, unsigned long fallback)
{
    unsigned long pixel = fallback;
    qvWinBackendInterface *b = qvWinBackend();
    if (b != nullptr && b->systemColor(which, &pixel)) return pixel & 0xFFFFFF;
    return fallback;
}

} // namespace

qvBool qvIsGraphics(qvComponent object)
{
    return object != nullptr && object->object.object_class == reinterpret_cast<qvComponentClass>(&graphicsClass);
}

// Searches from the tail, so of several objects with one name the latest linked is found. An
// unknown name gives null without a message; a missing application object is reported.
qvComponent qvFindGraphics(const char *name)
{
    qvTopLevelPart *top = topLevel();
    if (top == nullptr) {
        qvError(1, "qvInitialize should be called.\n");
        return nullptr;
    }
    if (name == nullptr) return nullptr;
    for (auto g = static_cast<qvComponent>(top->graphics_tail); g != nullptr; g = qvGraphicsOf(g).prev) {
        if (g->object.name != nullptr && strcmp(g->object.name, name) == 0) return g;
    }
    return nullptr;
}

// A name that exists has its object updated with args and returned, so a second call with that
// name makes no second object. A null or empty name skips the search and gets a numbered one.
qvComponent qvCreateGraphicsArg(const char *name, const qvArg *args, int count)
{
    static const qvArg none[1] = {};
    if (args == nullptr) {
        args = none;
        count = 0;
    }
    if (name != nullptr && name[0] != '\0') {
        qvComponent g = qvFindGraphics(name);
        if (g != nullptr) {
            qvSetObjectParamsArg(g, args, count);
            return g;
        }
    }
    qvTopLevelPart *top = topLevel();
    if (top == nullptr) return nullptr;
    char generated[40];
    if (name == nullptr || name[0] == '\0') {
        snprintf(generated, sizeof generated, "_qvGraphicsUser%d\n", ++userCounter);
        name = generated;
    }
    qvComponent g = qvAllocObject(reinterpret_cast<qvComponentClass>(&graphicsClass), nullptr, name);
    if (g == nullptr) {
        qvDebug(10, "qvCreateGraphics", "qvAllocGraphics failed\n");
        return nullptr;
    }
    auto tail = static_cast<qvComponent>(top->graphics_tail);
    qvGraphicsOf(g).prev = tail;
    if (tail != nullptr) qvGraphicsOf(tail).next = g;
    else top->graphics_head = g;
    top->graphics_tail = g;
    qvSetObjectParamsArg(g, args, count);
    return g;
}

// The cases run parallel to standardNames: index 2 is the bottom shadow, with 160, 160, 160 as its
// fallback. An index outside 0 to 10 answers 0 and leaves pixel unwritten.
qvBool qvGetSystemColorPixel(int index, unsigned long *pixel)
{
    unsigned long value;
    switch (index) {
    case 0:
    case 8:
        value = systemColor(QV_COLOR_BTNFACE, QV_RGB(240, 240, 240));
        break;
    case 1:
        value = systemColor(QV_COLOR_BTNHIGHLIGHT, QV_RGB(255, 255, 255));
        break;
    case 2:
        value = systemColor(QV_COLOR_BTNSHADOW, QV_RGB(160, 160, 160));
        break;
    case 3:
    case 7:
    case 10:
        value = 0;
        break;
    case 4:
        value = QV_RGB(255, 255, 255);
        break;
    case 5:
        value = systemColor(QV_COLOR_3DLIGHT, QV_RGB(227, 227, 227));
        break;
    case 6:
        value = systemColor(QV_COLOR_3DDKSHADOW, QV_RGB(105, 105, 105));
        break;
    default:
        return 0;
    }
    if (pixel != nullptr) *pixel = value;
    return 1;
}

// Visits the standard graphics that exist and skips names not yet created. A pixel that already
// matches is not set again, so unchanged objects are not rebuilt.
void qvUpdateStandardGraphics(void)
{
    if (topLevel() == nullptr) return;
    for (int i = 0; i < static_cast<int>(sizeof standardNames / sizeof standardNames[0]); i++) {
        qvComponent g = qvFindGraphics(standardNames[i]);
        unsigned long pixel;
        if (g == nullptr || !qvGetSystemColorPixel(i, &pixel)) continue;
        if (static_cast<unsigned long>(qvGraphicsOf(g).lForegroundPixel) != pixel)
            qvSetParams(g, "lForegroundPixel", static_cast<long>(pixel), nullptr);
    }
}

// The loop ends because freeing the head runs graphicsPartFree, which moves graphics_head on to
// the next object.
void qvFreeAllGraphics(void)
{
    qvTopLevelPart *top = topLevel();
    if (top == nullptr) return;
    while (top->graphics_head != nullptr) qvFreeObject(static_cast<qvComponent>(top->graphics_head));
    top->graphics_tail = nullptr;
}
