#include "tests/gtk/otherDisplay.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char **environ;

namespace {

// The display number the server writes to its -displayfd, read within a
// few seconds; empty when none came.
std::string readDisplayNumber(int fd)
{
    std::string number;
    for (;;) {
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0) return "";
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "";
        if (c == '\n') return number;
        number += c;
    }
}

} // namespace

qvtest::OtherDisplay::OtherDisplay()
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    // The server writes its display number to descriptor 3. -noreset: an X
    // server resets whenever its last client leaves, and a client that comes
    // during the reset is turned away; the window probes here come and go
    // while the program under test is starting.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    const char *argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset", nullptr};
    const int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        server_ = -1;
    } else {
        const std::string number = readDisplayNumber(pipeFds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    close(pipeFds[0]);
}

qvtest::OtherDisplay::~OtherDisplay()
{
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    int status = 0;
    waitpid(server_, &status, 0);
}

bool qvtest::OtherDisplay::hasWindowTitled(const std::string &title) const
{
    if (name_.empty()) return false;
    Display *display = XOpenDisplay(name_.c_str());
    if (display == nullptr) return false;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !found; i++) {
            char *name = nullptr;
            if (XFetchName(display, children[i], &name) != 0 && name != nullptr) found = title == name;
            if (name != nullptr) XFree(name);
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}
