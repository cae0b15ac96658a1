// The program's entry.
#include "app/ProgramMain.h"

int main(int argc, char **argv) { return RunProgram(argc, argv); }
