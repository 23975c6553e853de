#pragma once

// Vellum's font settings, filled from its command line at start-up:
// "-fontpath:", "-fontspace:" and "-fontstroke:".

// The TrueType font file the text drawing opens ("./Font/ipag.ttf").
extern char argvFontPath[64];
// Pixels added per glyph to a measured text width (0).
extern int argvFontSpace;
// Stroke width of the glyph outlines (1.0).
extern float argvFontStroke;
