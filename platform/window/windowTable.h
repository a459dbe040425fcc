#ifndef QV_PLATFORM_WINDOW_TABLE_H
#define QV_PLATFORM_WINDOW_TABLE_H

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/window/windowRecord.h"

namespace qv::window {

// The windows of a back end: a record (a WindowRecord with the back end's
// native part) for each live handle, the parent and children links between
// them, and the handles, which are never reused.
template <class Record>
class WindowTable {
public:
    // The record of a live window; null for 0, an unknown or a forgotten
    // handle.
    Record *find(qvWinHandle handle) const
    {
        auto found = records_.find(handle);
        return found == records_.end() ? nullptr : found->second.get();
    }

    // A record of the toolkit's description with the next handle, not yet
    // in the table; the handle is taken only when the record is added, so a
    // window that could not be made takes none.
    std::unique_ptr<Record> make(const qvWinCreate &spec) const
    {
        auto record = std::make_unique<Record>();
        record->handle = next_;
        record->describe(spec);
        return record;
    }

    // Adds a record made by make(): it becomes the last child of its parent
    // (when that is live) or the last toplevel.
    Record &add(std::unique_ptr<Record> record)
    {
        Record &added = *record;
        next_ = std::max(next_, added.handle + 1);
        if (std::vector<qvWinHandle> *siblings = linksOf(added.parent)) siblings->push_back(added.handle);
        records_[added.handle] = std::move(record);
        return added;
    }

    // Forgets a window: its record goes, and its parent's link to it.
    void erase(qvWinHandle handle)
    {
        auto found = records_.find(handle);
        if (found == records_.end()) return;
        if (std::vector<qvWinHandle> *siblings = linksOf(found->second->parent))
            siblings->erase(std::remove(siblings->begin(), siblings->end(), handle), siblings->end());
        records_.erase(found);
    }

    // Forgets every window; handles still go on from where they were.
    void clear()
    {
        records_.clear();
        toplevels_.clear();
    }

    // The toplevel windows, in creation order.
    const std::vector<qvWinHandle> &toplevels() const { return toplevels_; }

    // A window and its descendants: the window first, then each child
    // followed by its own descendants, in creation order. Empty for a window
    // that is not live.
    std::vector<qvWinHandle> tree(qvWinHandle handle) const
    {
        std::vector<qvWinHandle> out;
        std::vector<qvWinHandle> pending;
        if (find(handle) != nullptr) pending.push_back(handle);
        while (!pending.empty()) {
            const qvWinHandle next = pending.back();
            pending.pop_back();
            out.push_back(next);
            const std::vector<qvWinHandle> &below = find(next)->children;
            pending.insert(pending.end(), below.rbegin(), below.rend());
        }
        return out;
    }

    // The tree of a window that is to be destroyed, each window in it marked
    // as being destroyed; empty when the window is not live or is being
    // destroyed already (the back end is telling it so).
    std::vector<qvWinHandle> condemn(qvWinHandle handle)
    {
        const Record *record = find(handle);
        if (record == nullptr || record->destroying) return {};
        std::vector<qvWinHandle> doomed = tree(handle);
        for (qvWinHandle each : doomed) find(each)->destroying = true;
        return doomed;
    }

    // The first live window, in creation order, that matches.
    template <class Match>
    Record *first(Match match) const
    {
        for (const auto &entry : records_) {
            if (match(*entry.second)) return entry.second.get();
        }
        return nullptr;
    }

private:
    // The links that hold a window of this parent: the toplevels for 0, a
    // live parent's children, or none.
    std::vector<qvWinHandle> *linksOf(qvWinHandle parent)
    {
        if (parent == 0) return &toplevels_;
        Record *record = find(parent);
        return record != nullptr ? &record->children : nullptr;
    }

    std::map<qvWinHandle, std::unique_ptr<Record>> records_;
    std::vector<qvWinHandle> toplevels_;
    qvWinHandle next_ = 1;
};

} // namespace qv::window

#endif
