#ifndef QV_PLATFORM_GTK_KEYS_H
#define QV_PLATFORM_GTK_KEYS_H

// The virtual key of a GDK key value (an X keysym); 0 for a key that has
// none (its character still arrives as typed text).
namespace qv::gtk {

int virtualKeyOf(unsigned keyval);

} // namespace qv::gtk

#endif
