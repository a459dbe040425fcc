// velmorinpicture: a picture of what the engine sees in a wave or a
// parameter file (see pictureCommand.h).
#include <malloc.h>
#include <sys/resource.h>

#include <cstring>
#include <string>

#include <glib.h>

#include "base/qvDebug.h"
#include "base/qvProgram.h"
#include "eval/picture/pictureCommand.h"

namespace {

// GLib's messages as GLib writes them, but a fatal one (a thread it cannot
// start, memory it cannot get: the drawing libraries stand on it) ends the
// run with status 1 after the program's name and GLib's message, where
// GLib would end it by a signal.
GLogWriterOutput writeGLibMessage(GLogLevelFlags level, const GLogField *fields, gsize count, gpointer data)
{
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL)) == 0) return g_log_writer_default(level, fields, count, data);
    std::string message;
    for (gsize i = 0; i < count; i++) {
        if (std::strcmp(fields[i].key, "MESSAGE") != 0) continue;
        const auto *text = static_cast<const char *>(fields[i].value);
        message = fields[i].length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(fields[i].length));
    }
    qvError(1, "velmorinpicture: %s\n", message.c_str());
    return G_LOG_WRITER_HANDLED;
}

bool limited(int resource)
{
    rlimit limit{};
    return getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

} // namespace

int main(int argc, char **argv)
{
    // Under a limit of address space or data, every thread takes its memory
    // from malloc's one main arena: an arena of a thread's own reserves
    // 64 MB at the thread's first allocation, which the limit takes from
    // the analysis, some threads getting one and some not by the order in
    // which they start.
    if (limited(RLIMIT_AS) || limited(RLIMIT_DATA)) mallopt(M_ARENA_MAX, 1);
    // The tool's streams and output safety: a killed run or a file-size
    // limit leaves no temporary behind.
    qvStartProgram();
    g_log_set_writer_func(writeGLibMessage, nullptr, nullptr);
    return velmorinpicture::runPicture(argc - 1, argv + 1);
}
