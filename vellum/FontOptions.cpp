/*
 * Defines the font settings with the values used without command-line options.
 */
#include "FontOptions.h"

char argvFontPath[64] = "./Font/ipag.ttf";
int argvFontSpace = 0;
float argvFontStroke = 1.0f;
