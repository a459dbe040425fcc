// The velmorin program: the library's standard streams, then the tool.
#include <cstdio>

#include "base/qvBase.h"
#include "main/velmorinTool.h"

int main(int argc, char **argv)
{
    qvSetStdFiles(stdin, stdout, stderr);
    return velmorinMain(argc, argv);
}
