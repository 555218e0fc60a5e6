#pragma once

#include <atomic>

// SIGINT and SIGTERM during a search: the first one raises the flag, so the
// search stops early and its best alignment is still written; a second one
// ends the process at once with status 128 + the signal number.
const std::atomic<bool>& catchInterrupts();
