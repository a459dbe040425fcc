// velmorinpicture: a picture of what the engine sees in a wave or a
// parameter file (see pictureCommand.h).
#include <cstdio>

#include "base/qvBase.h"
#include "eval/picture/pictureCommand.h"

int main(int argc, char **argv)
{
    qvSetStdFiles(stdin, stdout, stderr);
    return velmorinpicture::runPicture(argc - 1, argv + 1);
}
