#ifndef QV_TOOLKIT_COMPONENT_INTERNAL_H
#define QV_TOOLKIT_COMPONENT_INTERNAL_H

#include <string>
#include <unordered_map>

#include "toolkit/qvComponent.h"

// Process-wide state of the component tree, kept on the GUI thread.
namespace qv::toolkit {

struct Registry {
    int sense_levels_inited = 0;
    long next_id = 1;
    long destroying_id = -1;
    qvComponent first_window = nullptr;
    qvComponent last_window = nullptr;
    // Live components by id, and by native window: the window procedure
    // finds its component here instead of walking every tree.
    std::unordered_map<long, qvComponent> by_id;
    std::unordered_map<qvWinHandle, qvComponent> by_handle;
};

Registry &registry();

// Where the application object is kept: its creation sets it, its end
// clears it (qvGetApplication answers it).
void setApplication(qvComponent application);

// Flags of the component's own class.
const qvComponentClassPart &classPartOf(qvComponent c);
bool takesPartInLayout(qvComponent c);
bool isPrimitive(qvComponent c);
bool isWindowClass(qvComponent c);
bool isContainerClass(qvComponent c);
// The type name, else the class name: what "exactly a Label" asks.
const char *ownTypeName(qvComponent c);

void registerHandle(qvComponent c, qvWinHandle hwnd);
void unregisterHandle(qvWinHandle hwnd);
// Tells the user-event registry the native window of a window component.
void noteWindowHandle(qvComponent window, qvWinHandle hwnd);

// Every created component of the tree below and including c, depth first.
template <typename Visit>
void forEachInTree(qvComponent c, Visit visit)
{
    if (c == nullptr) return;
    visit(c);
    for (qvComponent child = qvComponentOf(c).first_child; child != nullptr; child = qvComponentOf(child).next)
        forEachInTree(child, visit);
}

// The component an operation of a widget kind acts on: the component itself
// when it is of the kind, else its child parent when that is, else null.
template <typename IsKind>
qvComponent resolveTarget(qvComponent c, IsKind isKind)
{
    if (c == nullptr) return nullptr;
    if (isKind(c)) return c;
    qvComponent child = qvComponentOf(c).child_parent;
    return child != nullptr && isKind(child) ? child : nullptr;
}

// What the creation of every control starts with: its default size, scaled
// to the screen unless bDisableInitialScaling, its native window and its tool
// tip. 0 when the native window could not be made.
qvWinHandle createControl(qvComponent c, int kind, unsigned style, const char *text);

// Moves a primitive's native window to its place at a size (a frame's
// client size), and says how: not at all (it has none), as a frame, as a
// tool bar or tool item (not repainted), or as any other window.
enum class NativeMove { none, frame, bar, other };
NativeMove moveNative(qvComponent c, int width, int height);
// Whether c is visible in a frame that has been shown.
bool shownInFrame(qvComponent c);

// A component with an iSize first among its parameters, under a created
// container (else null): boxes and tab boxes.
qvComponent createSizedArg(qvComponentClass component_class, const char *type_name, qvComponent parent,
                           const char *name, int size, const qvArg *args, int count);

// The folder of the running program, "." when it cannot be told.
std::string programDirectory();

// The back end; the toolkit ends the process with a message when none is
// linked or installed.
qvWinBackendInterface &backend();

// Hands a message at once to the window procedure that the application
// object installed (nothing happens without one).
void sendNow(qvWinHandle hwnd, unsigned message, intptr_t p1, intptr_t p2);

} // namespace qv::toolkit

#endif
