#pragma once

// The two card messages that the reader services send to the application, one
// message per connection: "<iccard>" from the NFC reader service on
// /tmp/iccard.uds and "<magcard>" from the magnetic reader service on
// /tmp/magcard.uds. The services write them with the writers below and the
// card modules read them with the readers, so both ends share one definition
// of the element names, the formats and the bounds.
//
// The writers are plain C++ (a service needs nothing else); the readers use
// Qt's XML stream reader and are there whenever QtCore is on the include path.

#include <cstddef>
#include <cstdio>
#include <string>

namespace CardMessage
{

// Socket paths (below the platform root, see hxPath()).
constexpr const char* IcSocketPath = "/tmp/iccard.uds";
constexpr const char* MagSocketPath = "/tmp/magcard.uds";

// Element names.
constexpr const char* IcRoot = "iccard";
constexpr const char* IcIcType = "ictype";
constexpr const char* IcFwVer = "fwver";
constexpr const char* IcType = "type";
constexpr const char* IcLen = "len";
constexpr const char* IcId = "id";
constexpr const char* MagRoot = "magcard";
constexpr const char* MagResult = "result";
constexpr const char* MagLen = "len";
constexpr const char* MagId = "id";

// The card types the NFC service reports.
constexpr const char* TypeFeliCa = "FeliCa";
constexpr const char* TypeA = "TypeA";

// The identifier the NFC service sends is 8 bytes (16 hex digits); readers
// accept up to 32 hex digits so that a longer identifier still arrives whole.
constexpr int IcIdBytes = 8;
constexpr int IcIdMaxHexDigits = 32;

// Results of a swipe: its check character matched, or did not.
constexpr int MagResultGood = 0;
constexpr int MagResultCheckError = -2;

// A real message is some 150 bytes; anything beyond this is not one of ours
// and is refused unread.
constexpr int MaxMessageBytes = 4096;

// Text for an XML element: the five characters XML gives a meaning escaped.
inline std::string escapeText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Bytes as lower-case hex digits, two a byte.
inline std::string hexDigits(const unsigned char* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0f];
    }
    return out;
}

// "<iccard><ictype>%02x</ictype><fwver>%04x</fwver><type>%s</type>
//  <len>%d</len><id>%s</id></iccard>" (one line) with the identifier given
// as its hex text.
inline std::string writeIcCard(
    unsigned icType, unsigned fwVer, const std::string& type, int len, const std::string& idHex)
{
    char head[64];
    std::snprintf(head, sizeof head, "<iccard><ictype>%02x</ictype><fwver>%04x</fwver>",
        icType & 0xffu, fwVer & 0xffffu);
    return std::string(head) + "<type>" + escapeText(type) + "</type><len>" + std::to_string(len)
        + "</len><id>" + escapeText(idHex) + "</id></iccard>";
}

// The same with the identifier's first 8 bytes, as the NFC service sends it.
inline std::string writeIcCard(unsigned icType, unsigned fwVer, const std::string& type, int len,
    const unsigned char id[IcIdBytes])
{
    return writeIcCard(icType, fwVer, type, len, hexDigits(id, IcIdBytes));
}

// "<magcard><result>%d</result><len>%d</len><id>%s</id></magcard>"; len is
// the number of characters of the track text.
inline std::string writeMagCard(int result, const std::string& id)
{
    return "<magcard><result>" + std::to_string(result) + "</result><len>"
        + std::to_string(id.size()) + "</len><id>" + escapeText(id) + "</id></magcard>";
}

// Log lines never hold a whole card number or track: a number shows only
// its last four characters, every one before them as "*", and one of four
// characters or fewer shows none. For the services' own lines (ASCII text).
inline std::string maskedNumber(const std::string& number)
{
    constexpr std::size_t shown = 4;
    if (number.size() <= shown)
        return std::string(number.size(), '*');
    return std::string(number.size() - shown, '*') + number.substr(number.size() - shown);
}

// A card message as a log line may show it: the tags as they are, the text
// of every "id" element masked as maskedNumber does, and every other run of
// text longer than four characters that holds a digit masked alike. The
// codes and words (type, len, result) stay; a number, even in a message cut
// short or in an element of another name, does not.
inline bool maskedInMessage(const std::string& tag, const std::string& run)
{
    if (tag == "id")
        return true;
    if (run.size() <= 4)
        return false;
    for (const char c : run)
        if (c >= '0' && c <= '9')
            return true;
    return false;
}

inline std::string maskedMessage(const std::string& message)
{
    std::string out;
    out.reserve(message.size());
    std::string run;
    std::string tag; // the tag being read, then the last one read
    bool inTag = false;
    for (const char c : message) {
        if (!inTag && c == '<') {
            out += maskedInMessage(tag, run) ? maskedNumber(run) : run;
            run.clear();
            tag.clear();
            inTag = true;
        }
        if (inTag) {
            out += c;
            if (c == '>')
                inTag = false;
            else if (c != '<')
                tag += c;
        } else {
            run += c;
        }
    }
    out += maskedInMessage(tag, run) ? maskedNumber(run) : run;
    return out;
}

} // namespace CardMessage

#if __has_include(<QXmlStreamReader>)

#include <QString>
#include <QXmlStreamReader>

namespace CardMessage
{

// What the card module reads of an "<iccard>" message: its type, len and id
// elements as text (id upper-cased), empty when missing.
struct IcCardFields {
    QString type;
    QString len;
    QString id;
};

// What the magnetic card module reads of a "<magcard>" message.
struct MagCardFields {
    QString result;
    QString len;
    QString id;
};

namespace detail
{

// Reads a message the way the card modules always have: token by token until
// the end of the document or the first XML error, and what was read until
// then counts (a message cut short, or followed by a second one, gives what
// its readable part holds). Every element named in `names` is read as text
// wherever it stands, a later one replacing an earlier one; other elements
// are passed over. The message is refused (false, with the reason) only when
// it is larger than MaxMessageBytes or declares a DTD, whose entities could
// make a few bytes stand for any text.
template <int N>
bool readFields(const QString& message, const char* const (&names)[N], QString* const (&fields)[N],
    QString* why)
{
    for (QString* f : fields)
        f->clear();
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const int bytes = message.toUtf8().size();
    if (bytes > MaxMessageBytes)
        return refuse(QStringLiteral("too large: %1 bytes").arg(bytes));

    QXmlStreamReader xml(message);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            return refuse(QStringLiteral("document type declaration"));
        if (token != QXmlStreamReader::StartElement)
            continue;
        for (int i = 0; i < N; ++i) {
            if (xml.name() == QLatin1String(names[i])) {
                *fields[i] = xml.readElementText();
                break;
            }
        }
    }
    return true;
}

inline bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

} // namespace detail

// Reads an "<iccard>" message. Refused (false) besides the cases of
// detail::readFields: an id that holds anything but hex digits or is longer
// than IcIdMaxHexDigits. An empty or missing element is not a refusal here:
// the card module answers it with its own error line.
inline bool readIcCard(const QString& message, IcCardFields* out, QString* why = nullptr)
{
    static const char* const names[] = {IcType, IcLen, IcId};
    QString* const fields[] = {&out->type, &out->len, &out->id};
    if (!detail::readFields(message, names, fields, why))
        return false;
    out->id = out->id.toUpper();
    if (out->id.size() > IcIdMaxHexDigits) {
        if (why)
            *why = QStringLiteral("id of %1 digits").arg(out->id.size());
        return false;
    }
    for (const QChar c : out->id) {
        if (!detail::isHexDigit(c)) {
            if (why)
                *why = QStringLiteral("id is not hexadecimal");
            return false;
        }
    }
    return true;
}

// Reads a "<magcard>" message. Refused (false) besides the cases of
// detail::readFields: an id holding anything but decimal digits and blanks,
// which the magnetic reader service never sends.
inline bool readMagCard(const QString& message, MagCardFields* out, QString* why = nullptr)
{
    static const char* const names[] = {MagResult, MagLen, MagId};
    QString* const fields[] = {&out->result, &out->len, &out->id};
    if (!detail::readFields(message, names, fields, why))
        return false;
    for (const QChar c : out->id) {
        if (c != QLatin1Char(' ') && (c < QLatin1Char('0') || c > QLatin1Char('9'))) {
            if (why)
                *why = QStringLiteral("id holds a character other than a digit or a blank");
            return false;
        }
    }
    return true;
}

// maskedNumber and maskedMessage for the application's log lines.
inline QString maskedNumber(const QString& number)
{
    constexpr int shown = 4;
    if (number.size() <= shown)
        return QString(number.size(), QLatin1Char('*'));
    return QString(number.size() - shown, QLatin1Char('*')) + number.right(shown);
}

// The card id of an identification event as a log line shows it: the
// source words "magcard" and "finger" and the empty id of a typed employee
// number as they are, a card number masked.
inline QString maskedCardId(const QString& cardID)
{
    if (cardID.isEmpty() || cardID == QLatin1String("magcard") || cardID == QLatin1String("finger"))
        return cardID;
    return maskedNumber(cardID);
}

inline QString maskedMessage(const QString& message)
{
    QString out;
    out.reserve(message.size());
    QString run;
    QString tag; // the tag being read, then the last one read
    bool inTag = false;
    auto flush = [&] {
        bool masked = tag == QLatin1String("id");
        for (int i = 0; !masked && run.size() > 4 && i < run.size(); ++i)
            masked = run.at(i).isDigit();
        out += masked ? maskedNumber(run) : run;
        run.clear();
    };
    for (const QChar c : message) {
        if (!inTag && c == QLatin1Char('<')) {
            flush();
            tag.clear();
            inTag = true;
        }
        if (inTag) {
            out += c;
            if (c == QLatin1Char('>'))
                inTag = false;
            else if (c != QLatin1Char('<'))
                tag += c;
        } else {
            run += c;
        }
    }
    flush();
    return out;
}

} // namespace CardMessage

#endif
