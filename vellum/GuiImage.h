#pragma once

// Drawing of the screens' PNG images through their cache files.

// Draws the PNG at path (UTF-8 bytes, as a request names it) with its top-left
// corner at (x, y), from its ".4444" cache file, made first when needed.
// Nothing is drawn when the picture cannot be had.
void gui_image_button(int x, int y, const char* path);

// Called once when the request server is made; nothing to prepare.
void gui_parts_init();
