/*
 * Passes the arguments to runZemu, whose result becomes the exit status.
 */
#include "host/run.h"

int main(int argc, char** argv) { return zemu::host::runZemu(argc, argv); }
