#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// The image catalogue: every picture the screens name under ../Parts/, with its
// size and the drawing lines that paint it. Drawings shared by several pictures
// (keypads, screen frames) are written once as a "define" and placed with "use".

// A mistake in the catalogue, reported as "file:line: message".
class CatalogueError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct DrawLine {
    int line = 0;
    std::string text; // the line without its indentation
};

struct Define {
    std::string name;
    int line = 0;
    std::vector<DrawLine> body;
};

struct ImageEntry {
    std::string path; // below the Parts folder
    int width = 0;
    int height = 0;
    bool transparent = false; // may leave pixels uncovered (icons, masks)
    int line = 0;
    std::vector<DrawLine> body;
};

struct Catalogue {
    std::string file;
    std::vector<ImageEntry> images;
    std::map<std::string, Define> defines;
};

Catalogue readCatalogue(const std::string& file);
Catalogue parseCatalogue(const std::string& file, const std::string& content);

// Splits a line into words at blanks; the words after the first `fixed` ones are
// returned as one last word (a caption may hold blanks).
std::vector<std::string> splitWords(const std::string& text, size_t fixed);

// Splits the words of a "use" line; a word in double quotes may hold blanks.
std::vector<std::string> splitArguments(const std::string& text);

// "$1".."$9" in a define's line become the arguments given to "use".
std::string substituteArguments(const std::string& text, const std::vector<std::string>& args);
