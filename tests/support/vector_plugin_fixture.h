#ifndef QV_TESTS_VECTOR_PLUGIN_FIXTURE_H
#define QV_TESTS_VECTOR_PLUGIN_FIXTURE_H

#include <gtest/gtest.h>

#include "tests/support/mock_vector_plugin.h"
#include "tests/support/vector_test_util.h"

// Lists the mock plug-ins for each test and unloads everything after it; the
// call log starts empty.
class VectorPluginTest : public testing::Test {
protected:
    void SetUp() override
    {
        mock::registerAll();
        mock::take();
    }
    void TearDown() override
    {
        qvFreeDefaultVectorPlugin();
        qvFreeAllPluginRecList();
        mock::take();
    }
};

// A loaded mock plug-in, freed at the end of the scope (after the vectors
// declared later, which freeing calls into).
struct LoadedPlugin {
    qvPlugin plugin;
    explicit LoadedPlugin(const char *name) : plugin(qvLoadVectorPlugin(name)) { mock::take(); }
    ~LoadedPlugin() { qvFreeVectorPlugin(plugin); }
    LoadedPlugin(const LoadedPlugin &) = delete;
    LoadedPlugin &operator=(const LoadedPlugin &) = delete;
    operator qvPlugin() const { return plugin; }
};

// A vector whose valid elements are in its plug-in instance.
template <class T>
qvVectorRecord<T> *unlockedVector(qvPlugin plugin, std::initializer_list<T> re, std::initializer_list<T> im = {})
{
    auto *x = qv::VectorStorage<T>::alloc(plugin, static_cast<long>(re.size()), false);
    std::copy(re.begin(), re.end(), x->data);
    if (im.size() != 0) {
        qv::VectorStorage<T>::allocImag(x);
        std::copy(im.begin(), im.end(), x->imag);
    }
    qv::VectorTransfer<T>::unlock(x);
    mock::take();
    return x;
}

// The valid elements, read where they are without moving them.
template <class T>
std::vector<T> validReal(qvVectorRecord<T> *x)
{
    const T *elements = qv::VectorTransfer<T>::realPointer(x);
    return std::vector<T>(elements, elements + x->length);
}

template <class T>
std::vector<T> validImag(qvVectorRecord<T> *x)
{
    const T *elements = qv::VectorTransfer<T>::imagPointer(x);
    return std::vector<T>(elements, elements + x->length);
}

#endif
