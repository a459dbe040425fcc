// PLACEHOLDER until the lock protocol lands.
#include "vector/vopplugin.h"
namespace qv {
// x is read without a test, so it must not be null.
template <class T> bool PluginSite<T>::computable(const Vector *x) { return x->instance != nullptr; }
template <class T> void *PluginSite<T>::listed(const Vector *, PluginOperation, bool) { return nullptr; }
template <class T> void PluginSite<T>::pull(Vector *) {}
template <class T> void PluginSite<T>::push(Vector *) {}
template <class T> void PluginSite<T>::pushLocked(Vector *) {}
template <class T> void PluginSite<T>::unlock(Vector *) {}
// The members are defined here and not in a header, so an element type without an instantiation in
// this list would fail to link.
template struct PluginSite<double>;
template struct PluginSite<float>;
template struct PluginSite<long>;
template struct PluginSite<short>;
}
