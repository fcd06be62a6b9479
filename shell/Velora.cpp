/*
 * Hands the whole process to VeloraMain, whose result becomes the exit code.
 */
#include "VeloraMain.h"

int main(int argc, char* argv[])
{
    return VeloraMain(argc, argv);
}
