#ifndef QV_TESTS_SUPPORT_DEMO_TREE_H
#define QV_TESTS_SUPPORT_DEMO_TREE_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/window/qvWinTypes.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvComponent.h"

// The toolkit demo's main frame with its core page, and on request its menus
// page, as the program builds them, for the headless suite and the GTK suite
// alike: both hold the rectangles of its shown native windows against the
// tables below, so the GTK allocations equal the headless layout of the same
// tree.
namespace qvtest {

// A native window below the frame: its component's name and its rectangle
// in its parent window.
struct Placement {
    std::string name;
    int x, y, width, height;
    bool operator==(const Placement &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Placement &p)
{
    return out << p.name << " " << p.x << "," << p.y << " " << p.width << "x" << p.height;
}

struct DemoTree {
    DemoCorePage page{};
    DemoMenus menus{};
    qvComponent frame = nullptr;
    long frameId = 0;

    // Builds the tree, with the menus page when withMenus holds; the worker
    // steps every step_ms.
    explicit DemoTree(int step_ms = 20, bool withMenus = false)
    {
        page.step_ms = step_ms;
        frame = demoCreateFrame();
        if (withMenus) demoBuildMenus(frame, &menus);
        demoBuildCorePage(frame, &page);
        frameId = qvComponentOf(frame).component_id;
    }

    // The frame goes with the tree, unless the toolkit ended it before.
    ~DemoTree()
    {
        if (qvComponent live = qvGetComponentOfId(frameId)) qvDestroyComponent(live, 0);
    }
    DemoTree(const DemoTree &) = delete;
    DemoTree &operator=(const DemoTree &) = delete;

    // Every shown native window below the frame, depth first, with the
    // rectangle that rect reads for its handle. Hidden ones (a tab box's
    // other pages) are left out: GTK does not allocate them.
    std::vector<Placement> placements(const std::function<qvWinRect(qvWinHandle)> &rect) const
    {
        std::vector<Placement> out;
        collect(frame, rect, out);
        return out;
    }

private:
    static void collect(qvComponent parent, const std::function<qvWinRect(qvWinHandle)> &rect,
                        std::vector<Placement> &out)
    {
        for (qvComponent c = qvGetComponentChild(parent); c != nullptr; c = qvGetComponentNext(c)) {
            const qvWinHandle handle = qvGetWindowHandle(c);
            if (handle == 0 || !qvIsComponentVisible(c)) continue;
            const qvWinRect r = rect(handle);
            out.push_back({c->object.name, r.left, r.top, r.right - r.left, r.bottom - r.top});
            collect(c, rect, out);
        }
    }
};

// The layout of the tree, with or without the menus page, at 96 and at 120
// dpi.
inline const std::vector<Placement> &demoPlacements(int dpi, bool withMenus = false)
{
    // One window a line, depth first as placements() lists them.
    // clang-format off
    static const std::vector<Placement> at96 = {
        {"corePage", 7, 7, 393, 219},
        {"controls", 0, 0, 393, 110},
        {"buttons", 0, 4, 150, 106},
        {"push", 9, 25, 132, 19},
        {"check", 9, 51, 132, 19},
        {"toggle", 9, 77, 132, 19},
        {"groupA", 157, 4, 120, 106},
        {"Radio A1", 9, 25, 102, 19},
        {"Radio A2", 9, 51, 102, 19},
        {"groupB", 284, 4, 106, 106},
        {"Radio B1", 9, 25, 88, 19},
        {"Radio B2", 9, 51, 88, 19},
        {"progressRow", 0, 117, 393, 19},
        {"start", 0, 0, 88, 19},
        {"progress", 95, 0, 200, 19},
        {"dropped", 0, 147, 393, 16},
        {"status", 0, 174, 393, 16},
        {"answers", 0, 197, 393, 19},
        {"_OkButton", 0, 0, 88, 19},
        {"_CancelButton", 95, 0, 88, 19},
    };
    static const std::vector<Placement> at120 = {
        {"corePage", 9, 9, 494, 277},
        {"controls", 0, 0, 494, 139},
        {"buttons", 0, 5, 188, 134},
        {"push", 12, 32, 164, 24},
        {"check", 12, 65, 164, 24},
        {"toggle", 12, 98, 164, 24},
        {"groupA", 197, 5, 150, 134},
        {"Radio A1", 12, 32, 126, 24},
        {"Radio A2", 12, 65, 126, 24},
        {"groupB", 356, 5, 134, 134},
        {"Radio B1", 12, 32, 110, 24},
        {"Radio B2", 12, 65, 110, 24},
        {"progressRow", 0, 148, 494, 24},
        {"start", 0, 0, 110, 24},
        {"progress", 119, 0, 250, 24},
        {"dropped", 0, 186, 494, 20},
        {"status", 0, 220, 494, 20},
        {"answers", 0, 249, 494, 24},
        {"_OkButton", 0, 0, 110, 24},
        {"_CancelButton", 119, 0, 110, 24},
    };
    static const std::vector<Placement> menusAt96 = {
        {"toolkitdemo", 0, 0, 407, 28},
        {"status", 0, 361, 407, 18},
        {"tabs", 7, 35, 393, 90},
        {"menusPage", 11, 64, 385, 57},
        {"save", 7, 7, 88, 19},
        {"report", 102, 11, 273, 16},
        {"corePage", 7, 132, 393, 219},
        {"controls", 0, 0, 393, 110},
        {"buttons", 0, 4, 150, 106},
        {"push", 9, 25, 132, 19},
        {"check", 9, 51, 132, 19},
        {"toggle", 9, 77, 132, 19},
        {"groupA", 157, 4, 120, 106},
        {"Radio A1", 9, 25, 102, 19},
        {"Radio A2", 9, 51, 102, 19},
        {"groupB", 284, 4, 106, 106},
        {"Radio B1", 9, 25, 88, 19},
        {"Radio B2", 9, 51, 88, 19},
        {"progressRow", 0, 117, 393, 19},
        {"start", 0, 0, 88, 19},
        {"progress", 95, 0, 200, 19},
        {"dropped", 0, 147, 393, 16},
        {"status", 0, 174, 393, 16},
        {"answers", 0, 197, 393, 19},
        {"_OkButton", 0, 0, 88, 19},
        {"_CancelButton", 95, 0, 88, 19},
    };
    static const std::vector<Placement> menusAt120 = {
        {"toolkitdemo", 0, 0, 512, 28},
        {"status", 0, 449, 512, 23},
        {"tabs", 9, 37, 494, 113},
        {"menusPage", 14, 73, 484, 72},
        {"save", 9, 9, 110, 24},
        {"report", 128, 14, 343, 20},
        {"corePage", 9, 159, 494, 277},
        {"controls", 0, 0, 494, 139},
        {"buttons", 0, 5, 188, 134},
        {"push", 12, 32, 164, 24},
        {"check", 12, 65, 164, 24},
        {"toggle", 12, 98, 164, 24},
        {"groupA", 197, 5, 150, 134},
        {"Radio A1", 12, 32, 126, 24},
        {"Radio A2", 12, 65, 126, 24},
        {"groupB", 356, 5, 134, 134},
        {"Radio B1", 12, 32, 110, 24},
        {"Radio B2", 12, 65, 110, 24},
        {"progressRow", 0, 148, 494, 24},
        {"start", 0, 0, 110, 24},
        {"progress", 119, 0, 250, 24},
        {"dropped", 0, 186, 494, 20},
        {"status", 0, 220, 494, 20},
        {"answers", 0, 249, 494, 24},
        {"_OkButton", 0, 0, 110, 24},
        {"_CancelButton", 119, 0, 110, 24},
    };
    // clang-format on
    if (withMenus) return dpi == 120 ? menusAt120 : menusAt96;
    return dpi == 120 ? at120 : at96;
}

} // namespace qvtest

#endif
