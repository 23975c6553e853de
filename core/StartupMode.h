#pragma once

#include "XSystem.h"

// The operating mode named by HalvernX's first argument: its first six
// characters, case-sensitive, against "-Basic", "-Cloud" and "-Velto".
// Anything else, or no argument, is Basic.
XSystem::_xmode modeFromArguments(int argc, const char* const* argv);
