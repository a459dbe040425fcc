// The program start of the engine API's applications: the one every program
// of the project makes.
#include "base/qvProgram.h"
#include "velmorinLib/velmorin.h"

int velmorinStartProgram(void)
{
    return qvStartProgram();
}
