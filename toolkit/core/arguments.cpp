/*
 * Keeps a copy of the program's start arguments and hands them out as null-ended argv arrays, and
 * splits argument text into such arrays. qvSetStartArgs should run before the first
 * qvGetArgsFromCommandLine, because that call builds a cached array which later calls return
 * unchanged. Freeing the cached array through qvFreeArgv makes the next call build a new one.
 */
#include <glob.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/qvMemory.h"
#include "platform/folders.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/handOverChannel.h"
#include "toolkit/core/qvMainLoop.h"

// The program's arguments. The shell has split and expanded them already;
// the toolkit keeps them as they came.

namespace {

std::vector<std::string> startArgs;
// Tells a start with no arguments from one where they were never set, which an empty vector cannot
// do.
bool startArgsSet = false;
char **cachedArgv = nullptr;
int cachedArgc = 0;
std::string moduleFileName;

// The array and each string are separate allocations, matching the way qvFreeArgv releases them.
char **toVector(const std::vector<std::string> &entries)
{
    auto **argv = static_cast<char **>(xqvMalloc(static_cast<int>((entries.size() + 1) * sizeof(char *))));
    for (size_t i = 0; i < entries.size(); i++) argv[i] = xqvStrClone(entries[i].c_str());
    argv[entries.size()] = nullptr;
    return argv;
}

// A pattern gives its first match, spelled as the file system spells it;
// a token that matches nothing stays as it is.
std::string firstMatch(const std::string &token)
{
    glob_t found = {};
    std::string result = token;
    if (glob(token.c_str(), GLOB_NOSORT | GLOB_NOESCAPE, nullptr, &found) == 0 && found.gl_pathc > 0) {
        std::string best = found.gl_pathv[0];
        // The glob call leaves its matches unsorted, so the smallest by byte order is picked here,
        // whatever the locale: of b.txt and a.txt, a.txt wins.
        for (size_t i = 1; i < found.gl_pathc; i++) {
            if (strcmp(found.gl_pathv[i], best.c_str()) < 0) best = found.gl_pathv[i];
        }
        result = best;
    }
    globfree(&found);
    return result;
}

} // namespace

void qvSetStartArgs(int argc, char **argv)
{
    startArgs.clear();
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; i++) startArgs.emplace_back(argv[i]);
    startArgsSet = true;
}

// Looked up once; the pointer refers to the static string, so callers must not free it.
const char *qvGetModuleFileName(void)
{
    if (moduleFileName.empty()) moduleFileName = qv::platform::executablePath();
    return moduleFileName.c_str();
}

std::string qv::toolkit::programDirectory()
{
    const std::string program = qvGetModuleFileName();
    const size_t slash = program.rfind('/');
    // /usr/bin/tool gives /usr/bin, and a name without a slash gives the current directory.
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

char **qvGetArgsFromCommandLine(const char *, int *argcp)
{
    if (cachedArgv == nullptr) {
        std::vector<std::string> entries;
        // Entry 0 is the executable's path, not the name the program was started with, so the copy
        // below starts at 1.
        entries.emplace_back(qvGetModuleFileName());
        if (startArgsSet) {
            for (size_t i = 1; i < startArgs.size(); i++) entries.push_back(startArgs[i]);
        }
        cachedArgv = toVector(entries);
        cachedArgc = static_cast<int>(entries.size());
        if (argcp != nullptr) *argcp = cachedArgc;
    }
    return cachedArgv;
}

char **qvConvertArgsToArgv(const char *text, const char *argv0, int *argcp)
{
    std::vector<std::string> entries;
    if (argv0 != nullptr) entries.emplace_back(argv0);
    const std::string copy = text != nullptr ? text : "";
    size_t i = 0;
    for (;;) {
        while (i < copy.size() && (copy[i] == ' ' || copy[i] == '\t')) i++;
        if (i >= copy.size()) break;
        std::string token;
        if (copy[i] == '"') {
            const size_t end = copy.find('"', i + 1);
            // Drops the quotes and keeps blanks inside them; a missing closing quote takes the
            // rest of the text. A quoted token still goes through firstMatch, so a pattern inside
            // quotes is expanded too.
            token = copy.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? copy.size() : end + 1;
        } else {
            const size_t end = copy.find_first_of(" \t", i);
            token = copy.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? copy.size() : end + 1;
        }
        entries.push_back(firstMatch(token));
    }
    if (argcp != nullptr) *argcp = static_cast<int>(entries.size());
    return toVector(entries);
}

void qvFreeArgv(int count, char **argv)
{
    if (argv == nullptr) return;
    // The cache is forgotten before its memory goes, so no later call can return the freed array.
    if (argv == cachedArgv) {
        cachedArgv = nullptr;
        cachedArgc = 0;
    }
    for (int i = 0; i < count && argv[i] != nullptr; i++) _xqvFree(argv[i]);
    _xqvFree(argv);
}

std::vector<std::string> qv::toolkit::startArgumentsAfterProgram(int *argcp, char ***argvp)
{
    std::vector<std::string> args;
    if (startArgsSet) {
        // The stored arguments win even when there are none; the caller's argc and argv are read
        // only if none were ever set.
        if (startArgs.size() > 1) args.assign(startArgs.begin() + 1, startArgs.end());
    } else if (argcp != nullptr && argvp != nullptr && *argvp != nullptr) {
        for (int i = 1; i < *argcp && (*argvp)[i] != nullptr; i++) args.emplace_back((*argvp)[i]);
    }
    return args;
}
