// Progress lines and execution times of the tool.
#include <cstdio>

#include "base/qvBase.h"
#include "main/velmorinTool.h"
#include "platform/clock.h"

namespace {

// The last progress line printed. The engine reports every frame, mostly
// with the percentage it reported before; a console gets a line only when a
// stage's whole percentage changes. Reports come from the thread that called
// the engine.
struct ProgressLine {
    int type = 0;
    int percent = -1;
} shown;

} // namespace

qvBool mainProgressCallback(int type, void *arg, void *)
{
    const char *what = nullptr;
    switch (type) {
    case 1: what = "F0"; break;
    case 4: what = "AP"; break;
    case 16: what = "spectrogram"; break;
    case 64: what = "synthesis"; break;
    default: return QV_TRUE;
    }
    const int percent = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    if (type == shown.type && percent == shown.percent) return QV_TRUE;
    shown = {type, percent};
    qvMessage("VELMORIN %s: %d %%\r", what, percent);
    if (percent >= 100) qvMessage("\n");
    return QV_TRUE;
}

void printExecutionTime(const char *label, int count, int64_t startMs, double lengthSec)
{
    const double elapsed =
        static_cast<double>(qv::platform::milliseconds() - startMs) / 1000.0 / static_cast<double>(count);
    FILE *out = qvGetStdout();
    if (label != nullptr && label[0] != '\0') {
        fprintf(out, "%s: %f [s]", label, elapsed);
        if (lengthSec > 0.0) {
            fprintf(out, " (input length: %f [s], %f [RTF])\n", lengthSec, elapsed / lengthSec);
        } else {
            fprintf(out, "\n");
        }
    } else {
        fprintf(out, "%f", elapsed);
        if (lengthSec > 0.0) {
            fprintf(out, " %f %f\n", lengthSec, elapsed / lengthSec);
        } else {
            fprintf(out, "\n");
        }
    }
}
