#pragma once

#include <string>

// Vellum's start-up screen is kept readable in the source (plain file names and
// Japanese texts) and written out in the item-list wire form: the contents of
// every <filename> and <text> element percent-encoded, comments dropped.

std::string percentEncode(const std::string& utf8);

// Throws CatalogueError when the source is not a request the GUI server can read.
std::string encodeStartScreen(const std::string& source, const std::string& sourceName);
