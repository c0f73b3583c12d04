// The program's trial load of a driver library, as a small program of its
// own: the plugin-loading tests start it in place of the program itself.
#include "platform/driver_plugins.h"

int main(int argc, char** argv) { return RunDriverProbe(argc, argv); }
