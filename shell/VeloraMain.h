#pragma once

// The program entry: guards, application, main form, message loop. Gives the exit code.
int VeloraMain(int argc, char* argv[]);
