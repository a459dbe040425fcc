#ifndef QV_TESTS_GTK_OTHER_DISPLAY_H
#define QV_TESTS_GTK_OTHER_DISPLAY_H

// A second X server of the test's own (Xvfb), beside the one the GTK tests
// run on, for programs that must tell displays apart. Kept apart because
// Xlib's macros clash with GoogleTest's names.
#include <sys/types.h>

#include <string>

namespace qvtest {

class OtherDisplay {
public:
    // Starts the server and waits until it takes clients; name() is empty
    // when it could not be started.
    OtherDisplay();
    // Ends the server this object started.
    ~OtherDisplay();
    OtherDisplay(const OtherDisplay &) = delete;
    OtherDisplay &operator=(const OtherDisplay &) = delete;

    // The display's name (":N").
    const std::string &name() const { return name_; }
    // True when a top-level window of that title is on this display.
    bool hasWindowTitled(const std::string &title) const;

private:
    pid_t server_ = -1;
    std::string name_;
};

} // namespace qvtest

#endif
