#pragma once

// Vellum's command-line settings, read by the text drawing.

constexpr int kFontPathSize = 64;

extern char argvFontPath[kFontPathSize]; // TrueType font file, "./Font/ipag.ttf"
extern int argvFontSpace; // pixels added per glyph to a measured width, 0
extern float argvFontStroke; // stroke width of the glyph outlines, 1.0

// Every argument after the program name is tested for "-fontpath:", then
// "-fontspace:", then "-fontstroke:"; the first it contains applies, its value
// being the rest of the argument after the option's length. A path that does
// not fit, or a value that is not a number, is refused with a line on standard
// error and the setting keeps its value.
void parseVellumOptions(int argc, const char* const* argv);
// "FontPath: %s, FontSpace: %d, FontStroke:%f" and an empty line.
void printVellumOptions();
// Back to the defaults.
void resetVellumOptions();
