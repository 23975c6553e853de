#pragma once

#include "HxcrFrame.h"
#include "HxcrQueue.h"

#include <string>

// One poll of the service's main loop: a frame step, and for a completed
// frame its "<magcard>" message sent to the socket at socketPath. `text`
// keeps the last good id between polls. The result of the frame step.
int hxcrdPoll(user_hxcr& hxcr, hxcr_queue& queue, std::string& text, const std::string& socketPath);
