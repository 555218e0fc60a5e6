#include <csignal>

#include "RunDriver.h"

int main(int argc, char** argv)
{
    // A reader that goes away early (`| head`, a pager quit) must not kill
    // the run before it writes its result files: writes to a closed pipe
    // then just fail, and standard output carries nothing the run needs.
    std::signal(SIGPIPE, SIG_IGN);
    return runTessarel(argc, argv);
}
