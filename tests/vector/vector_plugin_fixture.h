#ifndef QV_TESTS_VECTOR_PLUGIN_FIXTURE_H
#define QV_TESTS_VECTOR_PLUGIN_FIXTURE_H

#include <gtest/gtest.h>

#include "tests/vector/mock_vector_plugin.h"
#include "tests/vector/vector_test_util.h"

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

#endif
