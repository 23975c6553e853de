#pragma once

#include "HxcrQueue.h"

#include <string>

// Opens the card reader's device and starts the reader thread, which
// appends every byte read to `queue` for as long as the process runs.
// 0 on success; -2 when the device cannot be opened, -3 when the thread
// cannot be started (the system error is printed either way).
int setup_hxcr_drv(const std::string& devicePath, hxcr_queue& queue);
