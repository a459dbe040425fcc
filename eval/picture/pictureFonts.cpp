// The fonts loaded before the analysis.
#include <dirent.h>
#include <sys/mman.h>

#include <ctime>
#include <fstream>
#include <map>
#include <string>

#include "eval/picture/pictureDraw.h"
#include "eval/picture/pictureFonts.h"

namespace velmorinpicture {

namespace {

// Whether the process can have `bytes` more of writable memory, as far as
// its limits (ulimit -v, ulimit -d) and the system's commit rule tell; the
// pages are never touched, and nothing stays mapped.
bool roomFor(size_t bytes)
{
    void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) return false;
    munmap(block, bytes);
    return true;
}

// The threads of the process by their ids, with their names; empty when
// the system does not tell.
std::map<std::string, std::string> threads()
{
    std::map<std::string, std::string> named;
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return named;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        named[entry->d_name] = name;
    }
    closedir(tasks);
    return named;
}

// Whether a thread that was not there before is the font library's, at its
// work or just started (its name still the one it was started with, this
// thread's).
bool fontThreadAlive(const std::map<std::string, std::string> &before, const std::string &starting)
{
    for (const auto &[id, name] : threads()) {
        if (!before.contains(id) && (name.starts_with("[pango] ") || name == starting)) return true;
    }
    return false;
}

// Waits until the font library's threads that loading the fonts started
// have ended; they end once their work is done. Other threads are not
// waited for, and after fontThreadPolls looks (some 10 s) the program goes
// on: a thread of another library that keeps this thread's name must not
// hold it for good.
constexpr long fontThreadPolls = 10000;

void waitForFontThreads(const std::map<std::string, std::string> &before)
{
    if (before.empty()) return;
    std::ifstream comm("/proc/thread-self/comm");
    std::string starting;
    std::getline(comm, starting);
    const timespec pause{0, 1000000};
    for (long poll = 0; poll < fontThreadPolls && fontThreadAlive(before, starting); poll++) {
        nanosleep(&pause, nullptr);
    }
}

} // namespace

bool loadFonts(const std::string &name, std::string &error)
{
    if (!roomFor(fontRoomBytes)) {
        error = "not enough memory to load the fonts: they need " + std::to_string(fontRoomBytes / 1000000) +
                " MB beside the program";
        return false;
    }
    const std::map<std::string, std::string> before = threads();
    const bool set = drawTextSample(name);
    waitForFontThreads(before);
    if (!set) error = "cannot set the picture's texts in any font";
    return set;
}

} // namespace velmorinpicture
