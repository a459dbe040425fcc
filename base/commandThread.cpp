/*
 * Runs a command line or an argument vector as a process on a thread of its own and tells the
 * caller how it went through a callback. Both public functions reduce their input to a vector of
 * words and pass it to startCommandThread, which packs it with the callback into a heap-allocated
 * job. Once the thread runs it owns that job, reports each stage from it and deletes it at the
 * end.
 */
#include <string>
#include <vector>

#include "base/qvDebug.h"
#include "base/qvThread.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace {

struct CommandJob {
    std::vector<std::string> argv;
    qvCommandCallbackFunc callback;
    void *data;

    void report(int type, int value) const
    {
        if (callback != nullptr) callback(type, value, data);
    }
};

// Words at blanks and tabs; quotes keep blanks, a backslash outside single
// quotes takes the next character literally. Nothing is expanded.
std::vector<std::string> splitCommandLine(const char *command)
{
    std::vector<std::string> words;
    const char *p = command;
    for (;;) {
        while (*p == ' ' || *p == '\t') p++;
        if (*p == '\0') break;
        std::string word;
        // Holds the open quote character, or zero outside quotes. Quoted and bare parts that touch
        // form one word: a"b c"d gives ab cd.
        char quote = '\0';
        for (; *p != '\0'; p++) {
            if (quote == '\0' && (*p == ' ' || *p == '\t')) break;
            if (*p == '\\' && quote != '\'' && p[1] != '\0') {
                word += *++p;
            } else if (quote == '\0' && (*p == '\'' || *p == '"')) {
                quote = *p;
            } else if (*p == quote) {
                quote = '\0';
            } else {
                word += *p;
            }
        }
        // An empty pair of quotes still yields a word, so an empty argument can be passed. A quote
        // left open runs to the end of the line.
        words.push_back(std::move(word));
    }
    return words;
}

// The callback is called on this thread: started, then the outcome, then ending. The first report
// is made before the process is launched, so it also precedes a start failure.
int commandThreadFunc(void *arg)
{
    const CommandJob *job = static_cast<CommandJob *>(arg);
    job->report(QV_COMMAND_STARTED, 0);
    const qv::platform::ProcessOutcome outcome = qv::platform::runProcess(job->argv);
    switch (outcome.kind) {
    case qv::platform::ProcessOutcome::Exited: job->report(QV_COMMAND_EXITED, outcome.value); break;
    case qv::platform::ProcessOutcome::StartFailed: job->report(QV_COMMAND_START_FAILED, outcome.value); break;
    case qv::platform::ProcessOutcome::WaitFailed: job->report(QV_COMMAND_WAIT_FAILED, outcome.value); break;
    }
    job->report(QV_COMMAND_ENDING, 0);
    delete job;
    return 0;
}

// The job passes to the thread only if the thread starts; otherwise it is deleted here and the
// callback is not called.
qvBool startCommandThread(std::vector<std::string> argv, qvCommandCallbackFunc callback, void *data)
{
    if (argv.empty() || argv[0].empty()) return QV_FALSE;
    auto *job = new CommandJob{std::move(argv), callback, data};
    void *thread = qvCreateThread(0, 0, commandThreadFunc, job);
    // The id must be read before the handle is destroyed below.
    const bool started = qvGetThreadId(thread) != 0;
    // Nobody waits for a command thread: it reports through the callback and
    // cleans up after itself.
    qvDestroyThread(thread);
    if (!started) {
        delete job;
        return QV_FALSE;
    }
    qvDebug(10, "qvCreateCommandThread", "done\n");
    return QV_TRUE;
}

} // namespace

qvBool qvCreateCommandThread(const char *command, qvCommandCallbackFunc callback, void *data)
{
    if (command == nullptr || command[0] == '\0') return QV_FALSE;
    qvDebug(10, "qvCreateCommandThread", "command = %s\n", command);
    return startCommandThread(splitCommandLine(command), callback, data);
}

// The array must end with a null pointer. Its words are copied and used as they stand, without
// splitting or quote handling.
qvBool qvCreateCommandThreadArgv(const char *const *argv, qvCommandCallbackFunc callback, void *data)
{
    if (argv == nullptr || argv[0] == nullptr) return QV_FALSE;
    std::vector<std::string> words;
    for (const char *const *word = argv; *word != nullptr; word++) words.emplace_back(*word);
    qvDebug(10, "qvCreateCommandThread", "command = %s\n", argv[0]);
    return startCommandThread(std::move(words), callback, data);
}
