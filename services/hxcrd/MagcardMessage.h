#pragma once

#include <string>

// The "<magcard>" message text for one swipe: its result (0 a good check
// character, -2 a bad one) and id text, with the id's length.
//
// Kept here until the card message texts move to one header in core shared
// with the application's reader of the message.
std::string magcardMessage(int result, const std::string& id);
