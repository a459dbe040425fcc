// The entry of a windowed program: the toolkit keeps the start arguments as
// the system gave them, then runs the program's qvMain.
#include "toolkit/qvApplication.h"

int main(int argc, char **argv)
{
    qvSetStartArgs(argc, argv);
    return qvMain(argc, argv);
}
