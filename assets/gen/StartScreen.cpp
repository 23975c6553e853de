/*
 * Converts a readable start screen into the request sent to the GUI server. Comments go first, so
 * tags inside them are not taken for elements; then the text is copied piece by piece with element
 * contents encoded, and last it is cut down to the request and checked for ASCII. Any fault throws
 * CatalogueError instead of returning a partial result.
 */
#include "StartScreen.h"

#include "Catalogue.h"

namespace
{

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

std::string stripComments(const std::string& s, const std::string& name)
{
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t open = s.find("<!--", pos);
        if (open == std::string::npos) {
            out += s.substr(pos);
            return out;
        }
        // Searching from open + 4 keeps the dashes of the opening mark from counting as part of
        // the closing one.
        const size_t close = s.find("-->", open + 4);
        if (close == std::string::npos)
            throw CatalogueError(name + ": unterminated comment");
        out += s.substr(pos, open - pos);
        pos = close + 3;
    }
}

} // namespace

std::string percentEncode(const std::string& utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: UTF-8 bytes from 0x80 up would be negative as signed char and
    // index outside hex. The bytes E3 81 82 become %E3%81%82.
    for (unsigned char c : utf8) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string encodeStartScreen(const std::string& source, const std::string& name)
{
    const std::string s = stripComments(source, name);
    if (s.find("<?") != std::string::npos || s.find("<!") != std::string::npos)
        throw CatalogueError(name + ": the request may carry no declarations");
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t f = s.find("<filename>", pos);
        const size_t t = s.find("<text>", pos);
        // npos is the largest size_t, so a tag that is not found loses to one that is, and the
        // result is npos only when both are missing.
        const size_t open = std::min(f, t);
        if (open == std::string::npos) {
            out += s.substr(pos);
            break;
        }
        const std::string tag = open == f ? "filename" : "text";
        const size_t contentStart = open + tag.size() + 2;
        const size_t close = s.find("</" + tag + ">", contentStart);
        if (close == std::string::npos)
            throw CatalogueError(name + ": <" + tag + "> is not closed");
        const std::string content = s.substr(contentStart, close - contentStart);
        if (content.find('<') != std::string::npos)
            throw CatalogueError(name + ": <" + tag + "> may hold only text");
        out += s.substr(pos, contentStart - pos);
        out += percentEncode(content);
        // Resumes at the closing tag, which is then copied with the next stretch of plain text.
        pos = close;
    }
    // Keep only the request itself, without blank lines around it.
    const size_t b = out.find("<items>");
    const size_t e = out.rfind("</items>");
    if (b == std::string::npos || e == std::string::npos || e < b)
        throw CatalogueError(name + ": no <items> request");
    out = out.substr(b, e + 8 - b);
    // Element contents are pure ASCII by now, so a high byte here comes from the markup around
    // them.
    for (unsigned char c : out)
        if (c >= 0x80)
            throw CatalogueError(name + ": text outside <filename> and <text> must be ASCII");
    return out + "\n";
}
