// The velmorin program: the library's standard streams and the signals that
// concern its output files, then the tool.
#include <cstdio>

#include "base/qvAtomicFile.h"
#include "base/qvBase.h"
#include "main/velmorinTool.h"

int main(int argc, char **argv)
{
    qvSetStdFiles(stdin, stdout, stderr);
    qvRemoveTemporariesOnSignals();
    return velmorinMain(argc, argv);
}
