#pragma once

// Vellum's command line: the font settings of VellumState that the text
// drawing reads.

#include "VellumState.h"

// Every argument after the program name is tested for "-fontpath:", then
// "-fontspace:", then "-fontstroke:"; the first it contains applies, its value
// being the rest of the argument after the option's length. A path that does
// not fit, or a value that is not a number, is refused with a line on standard
// error and the setting keeps its value.
void parseVellumOptions(int argc, const char* const* argv);
// "FontPath: %s, FontSpace: %d, FontStroke:%f" and an empty line.
void printVellumOptions();
