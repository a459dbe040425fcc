#ifndef QV_TESTS_EXAMPLEGUI_GENERATOR_FIXTURE_H
#define QV_TESTS_EXAMPLEGUI_GENERATOR_FIXTURE_H

// The generator started in-process on the headless back end, with a scratch
// HOME, and speech-like WAV files to give it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvMemory.h"
#include "base/qvPlugin.h"
#include "examplegui/generateVLF.h"
#include "examplegui/vlfTexts.h"
#include "matrix/matrix.h"
#include "platform/window/headless.h"
#include "platform/window/headlessDriver.h"
#include "plugins/wav/qvWavPlugins.h"
#include "tests/support/base_test_util.h"
#include "tests/support/speechLike.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/dialogs/qvParamField.h"
#include "toolkit/menus/qvTabBox.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvButton.h"

namespace gentest {

// The headless back end of the test program, installed on first use (test
// folders do not share headers, so this stands beside the toolkit tests' own).
inline qv::window::HeadlessBackend &headless()
{
    static qv::window::HeadlessBackend backend;
    static const bool installed = qvWinInstallBackend(&backend);
    EXPECT_TRUE(installed);
    return backend;
}

inline int &exitCount()
{
    static int count = 0;
    return count;
}

// A speech-like 16-bit WAV file.
inline void writeSpeech(const std::string &path, double seconds)
{
    const qvtest::SpeechLike speech = qvtest::speechLike(seconds);
    qvDVector v = xdvalloc(static_cast<long>(speech.samples.size()));
    for (long i = 0; i < v->length; i++) v->data[i] = 0.5 * speech.samples[static_cast<size_t>(i)];
    EXPECT_EQ(dvwriteaudio(v, path.c_str(), "output_wav", qvtest::speechRate, 16, 1, 1.0), v->length);
    xdvfree(v);
}

// The entries a list component shows.
inline std::vector<std::string> listItems(qvComponent list)
{
    std::vector<std::string> items;
    for (int i = 0; i < qvGetNumListItem(list); i++) {
        char *item = xqvGetListItem(list, i);
        items.emplace_back(item != nullptr ? item : "");
        xqvFree(item);
    }
    return items;
}

// The panel row of the option with this setup-file key (null: none).
inline qvComponent rowOf(qvComponent tab, const std::string &key)
{
    for (qvComponent row = qvGetComponentChild(tab); row != nullptr; row = qvGetComponentNext(row)) {
        const auto *option = static_cast<const qvOptionRec *>(qvGetComponentUserData(row));
        if (option != nullptr && option->label != nullptr && std::string(option->label).rfind(key + "|", 0) == 0) return row;
    }
    return nullptr;
}

inline std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Generator : testing::Test {
    ScratchDir dir;
    ScopedEnv home{"HOME", dir.path()};
    qv::window::HeadlessBackend &backend = headless();
    qv::window::HeadlessDriver driver{backend};
    qvComponent app = nullptr;
    VlfWindow window = nullptr;
    VlfConfig *config = nullptr;

    void SetUp() override
    {
        backend.reset();
        backend.setWaitLimit(120000);
        backend.setFailureHandler([](const std::string &what) { ADD_FAILURE() << what; });
        // The program's end in an earlier test let the WAV plug-ins go.
        _qvRegisterPluginRec(&qvWavInputPluginRec()->head, "input_wav", QV_PLUGIN_HOST_VERSION, QV_PLUGIN_HOST_VERSION);
        _qvRegisterPluginRec(&qvWavOutputPluginRec()->head, "output_wav", QV_PLUGIN_HOST_VERSION,
                             QV_PLUGIN_HOST_VERSION);
        exitCount() = 0;
        qvSetExitFunc([](int) {
            exitCount()++;
            return 0;
        });
    }

    // Start-up as the program does it, with these arguments.
    void start(std::vector<const char *> args = {}, const char *language = "C")
    {
        args.insert(args.begin(), "GenerateVLF");
        config = vlfStartUp(static_cast<int>(args.size()), args.data());
        vlfRegisterStringTable();
        app = qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "bExitPrompt", 0, "SLanguage",
                              language, "bThreadSafe", 1, nullptr);
        ASSERT_NE(app, nullptr);
        window = vlfCreateWindow(config, app);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        if (window != nullptr) quit();
        if (qvGetApplication() != nullptr) qvQuit(0);
        qvSetExitFunc(nullptr);
        backend.reset();
    }

    void quit()
    {
        vlfWindowQuit(window);
        window = nullptr;
    }

    // Runs the GUI thread until the condition holds; false once a check has
    // failed. No clock bounds the wait, so a busy machine only slows it; a
    // run that never ends is stopped by the test runner's own limit.
    bool runUntil(const std::function<bool()> &done)
    {
        while (!done()) {
            if (HasFailure()) return false;
            if (backend.queued() > 0) qvProcessPendingEvents(app);
            else qvProcessNextEvent(app);
        }
        return true;
    }

    // Switches the analysis on by a click and runs until it is off again;
    // every run ends with a message.
    bool runAnalysis()
    {
        const size_t before = backend.messageBoxes().size();
        driver.click(qvGetWindowHandle(window->analysisCheckBox));
        return runUntil([&] { return backend.messageBoxes().size() > before && !window->analysis.load(); });
    }

    // The tabs of the window, in order.
    enum Tab { FILE_TAB, BASIC_TAB, SOURCE_TAB, SPECGRAM_TAB, BENCH_TAB };
    void showTab(Tab tab)
    {
        ASSERT_TRUE(driver.pickTab(qvGetWindowHandle(window->tabBox), tab));
        qvProcessPendingEvents(app);
    }

    // A parameter field's check box clicked, or its text replaced as a user
    // types it; the field's tab must be showing.
    void tick(qvComponent field)
    {
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(driver.click(qvGetWindowHandle(qvParamFieldOf(field).title)));
        qvProcessPendingEvents(app);
    }
    void retype(qvComponent field, const std::string &text)
    {
        ASSERT_NE(field, nullptr);
        const qvWinHandle edit = qvGetWindowHandle(qvParamFieldOf(field).field);
        ASSERT_TRUE(driver.focus(edit));
        backend.setEditSelection(edit, 0, 1 << 30);
        ASSERT_TRUE(driver.type(text));
        qvProcessPendingEvents(app);
    }

    // The Benchmark tab's range field ticked and given this text.
    void useRange(const std::string &range)
    {
        showTab(BENCH_TAB);
        tick(window->rangeField);
        retype(window->rangeField, range);
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto &box : backend.messageBoxes()) texts.push_back(box.text);
        return texts;
    }

    std::string wav(const std::string &name, double seconds = 0.4)
    {
        const std::string path = dir / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeSpeech(path, seconds);
        return path;
    }
};

} // namespace gentest

#endif
