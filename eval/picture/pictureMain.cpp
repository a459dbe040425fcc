// velmorinpicture: a picture of what the engine sees in a wave or a
// parameter file (see pictureCommand.h).
#include "base/qvProgram.h"
#include "eval/picture/pictureCommand.h"

int main(int argc, char **argv)
{
    // The tool's streams and output safety: a killed run or a file-size
    // limit leaves no temporary behind.
    qvStartProgram();
    return velmorinpicture::runPicture(argc - 1, argv + 1);
}
