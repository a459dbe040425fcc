#ifndef QV_TESTS_BASE_TEST_UTIL_H
#define QV_TESTS_BASE_TEST_UTIL_H

// Helpers of the base library tests.
//
// A fresh directory for one test, removed with everything in it afterwards;
// optionally the working directory while the test runs.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/qvDebug.h"
#include "base/qvMemory.h"

class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvtest.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        // The canonical form, as the working directory reads back.
        path_ = std::filesystem::canonical(pattern).string();
    }
    ~ScratchDir()
    {
        if (!savedDir_.empty() && chdir(savedDir_.c_str()) != 0) ADD_FAILURE() << "chdir back failed";
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

    // Makes dir (below the scratch directory) the working directory.
    void enter(const std::string &dir = "")
    {
        if (savedDir_.empty()) savedDir_ = std::filesystem::current_path().string();
        const std::string target = dir.empty() ? path_ : *this / dir;
        std::filesystem::create_directories(target);
        ASSERT_EQ(chdir(target.c_str()), 0);
    }

private:
    std::string path_;
    std::string savedDir_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string &value) : name_(name)
    {
        if (const char *old = getenv(name)) {
            hadValue_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (hadValue_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    bool hadValue_ = false;
    std::string old_;
};

// Collects what the library prints (debug output up to a level included)
// for the life of the object.
class DebugCapture {
public:
    explicit DebugCapture(int level)
    {
        text().clear();
        qvSetDebugLevel(level);
        qvSetPrintFunc([](const char *line) { text() += line; });
    }
    ~DebugCapture()
    {
        qvSetPrintFunc(nullptr);
        qvSetDebugLevel(-1);
    }
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    static std::string &text()
    {
        static std::string collected;
        return collected;
    }
};

// The text of a new string (freed here), or "<null>".
inline std::string take(char *text)
{
    if (text == nullptr) return "<null>";
    std::string copy = text;
    _xqvFree(text);
    return copy;
}

inline std::string orNull(const char *text)
{
    return text != nullptr ? text : "<null>";
}

#endif
