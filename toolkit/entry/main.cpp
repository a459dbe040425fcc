// The entry of a windowed program: the start every program of the project
// makes (its streams, and no temporaries left by a killed run), the start
// arguments kept as the system gave them, then the program's qvMain.
#include "base/qvProgram.h"
#include "toolkit/qvApplication.h"

int main(int argc, char **argv)
{
    qvStartProgram();
    qvSetStartArgs(argc, argv);
    return qvMain(argc, argv);
}
