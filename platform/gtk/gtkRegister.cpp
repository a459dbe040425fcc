#include "platform/gtk/gtkBackend.h"

// Linking the GTK back end makes it the process's window back end, unless a
// test installs another before the first use.
namespace {

qvWinBackendInterface *makeGtkBackend()
{
    return qv::gtk::backend();
}

[[maybe_unused]] const bool registered = (qvWinRegisterDefaultBackend(makeGtkBackend), true);

} // namespace
