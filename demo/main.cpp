// The program: the stand-in PC is set up from the command line, then the show
// runs; it ends the program itself.
#include "demo/show.h"
#include "platform/system.h"

int main(int argc, char** argv) {
    platform::init(argc, argv);
    show_run();
}
