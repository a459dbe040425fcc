// The velmorin program: the start every program of the project makes, then
// the tool.
#include "base/qvProgram.h"
#include "main/velmorinTool.h"

int main(int argc, char **argv)
{
    qvStartProgram();
    return velmorinMain(argc, argv);
}
