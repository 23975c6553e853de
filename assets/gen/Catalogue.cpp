/*
 * Turns the text of an image catalogue into picture entries and named drawings, checking the
 * layout but keeping the drawing commands as raw text. readCatalogue loads the file and hands its
 * content to parseCatalogue, which sorts lines by indentation: a line at the margin opens an image
 * or a define, and an indented one joins the body opened last. The first mistake throws a
 * CatalogueError with file and line, so a caller gets a whole catalogue or none. splitArguments
 * and substituteArguments throw plain standard exceptions instead, as they know no line number.
 */
#include "Catalogue.h"

#include <fstream>
#include <set>
#include <sstream>

namespace
{

std::string trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

[[noreturn]] void fail(const std::string& file, int line, const std::string& what)
{
    throw CatalogueError(file + ":" + std::to_string(line) + ": " + what);
}

// "640x480" splits at index 3 into 640 and 480. The used counts must cover both halves, so
// "640x480px" is refused although stoi alone would accept it. Zero and negative sizes fail at the
// end.
bool parseSize(const std::string& word, int* w, int* h)
{
    const size_t x = word.find('x');
    if (x == std::string::npos)
        return false;
    try {
        size_t used = 0;
        *w = std::stoi(word.substr(0, x), &used);
        if (used != x)
            return false;
        *h = std::stoi(word.substr(x + 1), &used);
        if (used != word.size() - x - 1)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return *w > 0 && *h > 0;
}

} // namespace

std::vector<std::string> splitWords(const std::string& text, size_t fixed)
{
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos >= text.size())
            break;
        // With fixed at 2, "a b c d" gives "a", "b" and "c d": the rest keeps its inner blanks.
        if (words.size() == fixed) {
            words.push_back(trim(text.substr(pos)));
            break;
        }
        size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        words.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

std::vector<std::string> splitArguments(const std::string& text)
{
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ' || text[pos] == '\t') {
            ++pos;
            continue;
        }
        // A quote opens a quoted word only at the start of a word; inside one it is an ordinary
        // character. An empty pair of quotes yields an empty argument, which still takes up its
        // position.
        if (text[pos] == '"') {
            const size_t close = text.find('"', pos + 1);
            if (close == std::string::npos)
                throw std::invalid_argument("unclosed quote");
            words.push_back(text.substr(pos + 1, close - pos - 1));
            pos = close + 1;
            continue;
        }
        size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        words.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

std::string substituteArguments(const std::string& text, const std::vector<std::string>& args)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            // One digit is read, so "$12" is the first argument followed by "2". Inserted text is
            // not scanned again, and a "$" inside an argument stays as it is.
            const size_t n = static_cast<size_t>(text[i + 1] - '1');
            if (n >= args.size())
                throw std::out_of_range("missing argument $" + std::string(1, text[i + 1]));
            out += args[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

Catalogue parseCatalogue(const std::string& file, const std::string& content)
{
    Catalogue cat;
    cat.file = file;
    std::istringstream in(content);
    std::string raw;
    int lineNo = 0;
    // Points to the body that takes the indented lines; null until the first image or define.
    std::vector<DrawLine>* body = nullptr;
    std::set<std::string> paths;
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::string text = trim(raw);
        if (text.empty() || text[0] == '#')
            continue;
        // Tested on raw, because trim has already removed the indentation from text.
        const bool indented = raw[0] == ' ' || raw[0] == '\t';
        if (indented) {
            if (!body)
                fail(file, lineNo, "drawing line outside an image or define");
            body->push_back({lineNo, text});
            continue;
        }
        const std::vector<std::string> w = splitWords(text, 64);
        if (w[0] == "image") {
            // The path may hold blanks (some titles do), so the size and the
            // flag are taken from the end of the line.
            ImageEntry e;
            e.line = lineNo;
            std::string rest = trim(text.substr(5));
            auto takeLast = [&rest]() {
                const size_t blank = rest.find_last_of(" \t");
                std::string last = blank == std::string::npos ? rest : rest.substr(blank + 1);
                rest = blank == std::string::npos ? std::string() : trim(rest.substr(0, blank));
                return last;
            };
            // "a b.png 64x32 transparent" gives up "transparent", then "64x32", and leaves "a
            // b.png" as the path.
            std::string sizeWord = takeLast();
            if (sizeWord == "transparent") {
                e.transparent = true;
                sizeWord = takeLast();
            }
            e.path = rest;
            if (e.path.empty() || !parseSize(sizeWord, &e.width, &e.height))
                fail(file, lineNo, "expected: image <path> <width>x<height> [transparent]");
            if (e.path.size() < 5 || e.path.compare(e.path.size() - 4, 4, ".png") != 0)
                fail(file, lineNo, "image path must end in .png");
            if (e.path.find("..") != std::string::npos || e.path[0] == '/')
                fail(file, lineNo, "image path must stay below the Parts folder");
            if (!paths.insert(e.path).second)
                fail(file, lineNo, "image listed twice: " + e.path);
            cat.images.push_back(e);
            // Points into the stored entry, not into e. A later push_back may move the entries, so
            // the pointer must be set anew after each one.
            body = &cat.images.back().body;
        } else if (w[0] == "define") {
            if (w.size() != 2)
                fail(file, lineNo, "expected: define <name>");
            if (cat.defines.count(w[1]))
                fail(file, lineNo, "define given twice: " + w[1]);
            Define& d = cat.defines[w[1]];
            d.name = w[1];
            d.line = lineNo;
            body = &d.body;
        } else {
            fail(file, lineNo, "expected \"image\" or \"define\", found \"" + w[0] + "\"");
        }
    }
    return cat;
}

Catalogue readCatalogue(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw CatalogueError(file + ": cannot be read");
    std::ostringstream content;
    content << in.rdbuf();
    return parseCatalogue(file, content.str());
}
