#pragma once

#include <string>

// Sends one message on a new connection to the local stream socket at
// socketPath and closes it; the listener takes one message per connection.
// A failure is printed and the message dropped: the next swipe tries anew.
// True when the whole message was written.
bool sendMagcard(const std::string& socketPath, const std::string& message);
