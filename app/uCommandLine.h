#pragma once
// The arguments answered on the terminal before the application object exists,
// so that they work without a display: --version and --help.

// Prints what was asked and gives the exit code; -1 when the program is to start.
int answerCommandLine(int argc, char **argv);
