/*
 * Installs one handler for SIGINT and SIGTERM, which share a flag and a count of signals seen.
 */
#include "InterruptFlag.h"

#include <csignal>
#include <unistd.h>

namespace {

std::atomic<bool> interrupted{false};
volatile std::sig_atomic_t signalsSeen = 0;

extern "C" void onInterrupt(int signalNumber)
{
    // SIGINT followed by SIGTERM counts as two as well, and exits with 128 + 15 = 143.
    if (signalsSeen++ > 0)
        _exit(128 + signalNumber);
    interrupted.store(true);
}

}  // namespace

const std::atomic<bool>& catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return interrupted;
}
