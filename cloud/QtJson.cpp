/*
 * Converts between JSON text and QVariant trees and offers helpers for building such trees. parse
 * hands the text to a Reader, whose parseValue peeks at the next token and picks the reader for
 * it; objects and arrays come back to parseValue for their members. serialize walks a tree the
 * other way through writeValue, appending UTF-8 to a single buffer. Both directions refuse nesting
 * beyond MaxDepth, which bounds the recursion. The date formats are the only state shared between
 * calls; a mutex guards them, and they must be set before the dates they apply to are serialized.
 */
#include "QtJson.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>

namespace QtJson
{

namespace
{

// Guards both formats below, as they can be set in one thread while another serializes.
QMutex g_formatMutex;
QString g_dateTimeFormat;
QString g_dateFormat;

// TokenNone covers two cases, the end of the text and an unknown character; callers tell them
// apart by comparing the position with the size.
enum Token {
    TokenNone,
    TokenCurlyOpen,
    TokenCurlyClose,
    TokenSquareOpen,
    TokenSquareClose,
    TokenColon,
    TokenComma,
    TokenString,
    TokenNumber,
    TokenTrue,
    TokenFalse,
    TokenNull,
};

// Deliberately loose: it only finds where a number ends. Whether the run is a valid number is
// decided by the conversions in parseNumber.
bool isNumberChar(ushort u)
{
    return (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.' || u == 'e' || u == 'E';
}

// Value 0 to 15 for a digit in either case, -1 for any other character.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// One parse: the text, the position, the nesting depth and the first error.
class Reader
{
public:
    // Keeps a reference to the text and a pointer into it, so the string must outlive the reader
    // and stay unchanged.
    explicit Reader(const QString& text)
        : m_text(text)
        , m_chars(text.constData())
        , m_size(text.size())
    {
    }

    // Reads one value of any kind, starting at the current position. It only peeks at first,
    // because the string, number, object and array readers consume their own opening character.
    QVariant parseValue(bool& ok)
    {
        switch (lookAhead()) {
        case TokenString:
            return parseString(ok);
        case TokenNumber:
            return parseNumber();
        case TokenCurlyOpen:
            return parseObject(ok);
        case TokenSquareOpen:
            return parseArray(ok);
        case TokenTrue:
            nextToken();
            return QVariant(true);
        case TokenFalse:
            nextToken();
            return QVariant(false);
        case TokenNull:
            nextToken();
            return QVariant();
        case TokenNone:
            // lookAhead restored the position to before the blanks, so they are skipped again to
            // make the offset and the quoted character point at the real culprit.
            skipBlanks();
            fail(ok,
                m_pos >= m_size
                    ? QStringLiteral("a value is missing at the end of the text")
                    : QStringLiteral("unexpected character '%1'").arg(m_chars[m_pos]));
            return QVariant();
        // Reached for a closing bracket, colon or comma in place of a value, as in {"a":}. A token
        // was found, so a character exists at the position once the blanks are skipped.
        default:
            skipBlanks();
            fail(ok, QStringLiteral("unexpected '%1' where a value belongs").arg(m_chars[m_pos]));
            return QVariant();
        }
    }

    QString error() const { return m_error; }

private:
    // Records only the first failure: once ok is false, later calls keep the original message and
    // offset. This needs ok to be true when parsing starts.
    void fail(bool& ok, const QString& reason)
    {
        if (ok)
            m_error = QStringLiteral("offset %1: %2").arg(m_pos).arg(reason);
        ok = false;
    }

    void skipBlanks()
    {
        while (m_pos < m_size) {
            const ushort c = m_chars[m_pos].unicode();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    // The remaining length is compared first, so a text ending in "tru" is not read past its end.
    bool wordAt(int at, const char* word, int length) const
    {
        if (m_size - at < length)
            return false;
        for (int k = 0; k < length; ++k) {
            if (m_chars[at + k].unicode() != ushort(word[k]))
                return false;
        }
        return true;
    }

    // The token at the position, consumed; strings and numbers are only
    // recognised (their readers consume them).
    Token nextToken()
    {
        skipBlanks();
        if (m_pos >= m_size)
            return TokenNone;
        const ushort c = m_chars[m_pos].unicode();
        switch (c) {
        case '{':
            ++m_pos;
            return TokenCurlyOpen;
        case '}':
            ++m_pos;
            return TokenCurlyClose;
        case '[':
            ++m_pos;
            return TokenSquareOpen;
        case ']':
            ++m_pos;
            return TokenSquareClose;
        case ':':
            ++m_pos;
            return TokenColon;
        case ',':
            ++m_pos;
            return TokenComma;
        case '"':
            return TokenString;
        default:
            break;
        }
        // A leading '+' or '.' does not start a number; those characters are accepted only after
        // the first one.
        if (c == '-' || (c >= '0' && c <= '9'))
            return TokenNumber;
        if (wordAt(m_pos, "true", 4)) {
            m_pos += 4;
            return TokenTrue;
        }
        if (wordAt(m_pos, "false", 5)) {
            m_pos += 5;
            return TokenFalse;
        }
        if (wordAt(m_pos, "null", 4)) {
            m_pos += 4;
            return TokenNull;
        }
        return TokenNone;
    }

    // Peeks by running nextToken and putting the position back, skipped blanks included.
    Token lookAhead()
    {
        const int saved = m_pos;
        const Token t = nextToken();
        m_pos = saved;
        return t;
    }

    // Counts one more open container. Exactly MaxDepth levels pass and the next one fails before
    // its content is read, which keeps the recursion from exhausting the stack.
    bool enter(bool& ok)
    {
        if (++m_depth > MaxDepth) {
            fail(ok, QStringLiteral("nesting deeper than %1 levels").arg(MaxDepth));
            return false;
        }
        return true;
    }

    // Called with the position at the opening brace. Any failure discards the members read so far
    // and returns an empty map, with ok telling it apart from a real {}.
    QVariant parseObject(bool& ok)
    {
        if (!enter(ok))
            return QVariantMap();
        // Consumes the opening brace that lookAhead only recognised.
        nextToken();
        QVariantMap map;
        for (;;) {
            const Token t = lookAhead();
            if (t == TokenNone) {
                skipBlanks();
                fail(ok,
                    m_pos >= m_size ? QStringLiteral("object not closed")
                                    : QStringLiteral("unexpected character '%1' in an object")
                                          .arg(m_chars[m_pos]));
                return QVariantMap();
            }
            // Commas are skipped wherever a member may start, so a trailing comma as in {"a":1,}
            // is accepted.
            if (t == TokenComma) {
                nextToken();
                continue;
            }
            if (t == TokenCurlyClose) {
                nextToken();
                // Only a properly closed object gives its level back; after a failure the whole
                // parse ends, so the count no longer matters.
                --m_depth;
                return map;
            }
            const QString key = parseString(ok).toString();
            if (!ok)
                return QVariantMap();
            if (nextToken() != TokenColon) {
                fail(ok, QStringLiteral("':' expected after the member name"));
                return QVariantMap();
            }
            const QVariant value = parseValue(ok);
            if (!ok)
                return QVariantMap();
            // A repeated name overwrites the earlier value: {"a":1,"a":2} yields 2.
            map[key] = value;
        }
    }

    // Works like parseObject without the names: commas are skipped, and a failure in any element
    // drops the whole list.
    QVariant parseArray(bool& ok)
    {
        if (!enter(ok))
            return QVariantList();
        nextToken();
        QVariantList list;
        for (;;) {
            const Token t = lookAhead();
            if (t == TokenNone) {
                skipBlanks();
                if (m_pos >= m_size) {
                    fail(ok, QStringLiteral("array not closed"));
                    return QVariantList();
                }
                // An unknown character where an element belongs: the value
                // reader names it.
            }
            if (t == TokenComma) {
                nextToken();
                continue;
            }
            if (t == TokenSquareClose) {
                nextToken();
                --m_depth;
                return list;
            }
            const QVariant value = parseValue(ok);
            if (!ok)
                return QVariantList();
            list.append(value);
        }
    }

    // Takes the next non-blank character as the opening quote, then reads up
    // to the closing one.
    QVariant parseString(bool& ok)
    {
        skipBlanks();
        if (m_pos >= m_size) {
            fail(ok, QStringLiteral("a string is missing at the end of the text"));
            return QVariant();
        }
        // Steps over the opening quote without checking it.
        ++m_pos;
        QString s;
        for (;;) {
            // The characters up to the next quote or backslash, at once.
            const int start = m_pos;
            while (m_pos < m_size) {
                const ushort u = m_chars[m_pos].unicode();
                if (u == '"' || u == '\\')
                    break;
                ++m_pos;
            }
            // Copies the whole run in one append instead of character by character; the run is
            // empty when two escapes follow each other.
            s.append(m_chars + start, m_pos - start);
            if (m_pos >= m_size) {
                fail(ok, QStringLiteral("string not closed"));
                return QVariant();
            }
            const QChar c = m_chars[m_pos++];
            if (c == QLatin1Char('"'))
                return QVariant(s);
            if (m_pos >= m_size) {
                fail(ok, QStringLiteral("string ends in a backslash"));
                return QVariant();
            }
            // The character after the backslash is consumed before it is examined, so an escaped
            // quote cannot end the string.
            const ushort e = m_chars[m_pos++].unicode();
            switch (e) {
            case '"':
            case '\\':
            case '/':
                s.append(QChar(e));
                break;
            case 'b':
                s.append(QChar(0x08));
                break;
            case 'f':
                s.append(QChar(0x0c));
                break;
            case 'n':
                s.append(QChar(0x0a));
                break;
            case 'r':
                s.append(QChar(0x0d));
                break;
            case 't':
                s.append(QChar(0x09));
                break;
            case 'u': {
                // Needs four characters left in the text, whatever they are; a closing quote among
                // them is caught by the digit check, not here.
                if (m_size - m_pos < 4) {
                    fail(ok, QStringLiteral("\\u needs four characters"));
                    return QVariant();
                }
                // Builds the code unit digit by digit: for 0041 it runs 0, 0, 4 and 4 * 16 + 1 =
                // 65, the letter A.
                int unit = 0;
                for (int k = 0; k < 4; ++k) {
                    const int d = hexDigit(m_chars[m_pos + k]);
                    if (d < 0) {
                        // A character that is no hex digit turns the whole escape into U+0000; all
                        // four characters are still skipped and parsing goes on.
                        unit = 0;
                        break;
                    }
                    unit = unit * 16 + d;
                }
                m_pos += 4;
                // Appends one UTF-16 unit, so a character beyond U+FFFF written as two consecutive
                // escapes comes together as a surrogate pair.
                s.append(QChar(ushort(unit)));
                break;
            }
            default:
                // An unknown escape drops both characters.
                break;
            }
        }
    }

    // Picks the narrowest type that fits, so callers may receive int, uint, a 64-bit integer, a
    // double or a string. It never reports a failure.
    QVariant parseNumber()
    {
        skipBlanks();
        const int start = m_pos;
        while (m_pos < m_size && isNumberChar(m_chars[m_pos].unicode()))
            ++m_pos;
        const QStringRef number = m_text.midRef(start, m_pos - start);
        bool ok = false;
        // A decimal point makes the value a double even when it is whole: 3.0 stays a double, 3
        // becomes a uint.
        if (number.contains(QLatin1Char('.'))) {
            const double d = number.toDouble(&ok);
            return QVariant(ok ? d : 0.0);
        }
        // Negative numbers try int, then 64 bits: -5 fits int, while -3000000000 becomes a
        // qlonglong.
        if (number.startsWith(QLatin1Char('-'))) {
            const int i = number.toInt(&ok);
            if (ok)
                return QVariant(i);
            const qlonglong ll = number.toLongLong(&ok);
            if (ok)
                return QVariant(ll);
            return QVariant(number.toString());
        }
        // Numbers without a sign are tried unsigned: 4294967295 still fits uint, 4294967296
        // becomes a qulonglong.
        const uint u = number.toUInt(&ok);
        if (ok)
            return QVariant(u);
        const qulonglong ull = number.toULongLong(&ok);
        if (ok)
            return QVariant(ull);
        // Beyond 64 bits the digits are kept as text, so 18446744073709551616 is returned exactly
        // instead of being rounded.
        return QVariant(number.toString());
    }

    const QString& m_text;
    // The text's characters, found once rather than at every QString::at().
    const QChar* const m_chars;
    const int m_size;
    int m_pos = 0;
    int m_depth = 0;
    QString m_error;
};

// A string as a JSON string: quoted, with the quote, the backslash and the
// control characters escaped. Only ASCII characters are escaped, and no byte
// of a longer UTF-8 sequence is one, so the text is turned into UTF-8 first
// and escaped byte by byte.
void writeString(const QString& text, QByteArray& out)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    const char* const bytes = utf8.constData();
    const int size = utf8.size();
    // Start of the bytes not yet copied. For a"b the quote at index 1 first flushes the a and
    // moves this to 2, then the escape is written, and the b follows after the loop.
    int plain = 0;
    for (int i = 0; i < size; ++i) {
        // Made unsigned because plain char may be signed; bytes from 0x80 up would then compare
        // below 0x20 and be escaped one by one.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(bytes + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '\\':
            out.append("\\\\", 2);
            break;
        case '"':
            out.append("\\\"", 2);
            break;
        case 0x08:
            out.append("\\b", 2);
            break;
        case 0x0c:
            out.append("\\f", 2);
            break;
        case 0x0a:
            out.append("\\n", 2);
            break;
        case 0x0d:
            out.append("\\r", 2);
            break;
        case 0x09:
            out.append("\\t", 2);
            break;
        default: {
            // Other control characters are not allowed raw in JSON text.
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escaped, sizeof escaped);
        }
        }
    }
    out.append(bytes + plain, size - plain);
    out.append('"');
}

// Appends the value's JSON to `out`; false (with `out` half written) when the
// value or a part of it cannot be written.
bool writeValue(const QVariant& data, QByteArray& out, int depth);

// Serves both map types. A QVariantMap is written in key order, a QVariantHash in no defined
// order, so the text of a hash should not be compared byte by byte.
template <class Container> bool writeMap(const Container& map, QByteArray& out, int depth)
{
    out.append('{');
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it != map.constBegin())
            out.append(',');
        writeString(it.key(), out);
        out.append(':');
        if (!writeValue(it.value(), out, depth + 1))
            return false;
    }
    out.append('}');
    return true;
}

// Tests the type step by step, from null through the containers to the scalars, and leaves
// conversion to a string until last. The order matters, since many types could also be converted
// to a string and would then be written quoted.
bool writeValue(const QVariant& data, QByteArray& out, int depth)
{
    if (!data.isValid()) {
        out.append("null", 4);
        return true;
    }
    const int type = data.userType();
    const bool container = type == QMetaType::QVariantList || type == QMetaType::QStringList
        || type == QMetaType::QVariantHash || type == QMetaType::QVariantMap;
    // The outermost container has depth 0, so MaxDepth nested containers pass, the same number the
    // reader accepts. Scalars are not limited and may sit inside the deepest container.
    if (container && depth >= MaxDepth)
        return false;
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        out.append('[');
        // toList also turns a QStringList into a list of string variants, so one loop handles both
        // types.
        const QVariantList items = data.toList();
        for (int i = 0; i < items.size(); ++i) {
            if (i > 0)
                out.append(',');
            if (!writeValue(items.at(i), out, depth + 1))
                return false;
        }
        out.append(']');
        return true;
    }
    if (type == QMetaType::QVariantHash)
        return writeMap(data.toHash(), out, depth);
    if (type == QMetaType::QVariantMap)
        return writeMap(data.toMap(), out, depth);
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        writeString(data.toString(), out);
        return true;
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = data.toDouble();
        // JSON has no text for them; "inf.0" would be unreadable.
        if (!std::isfinite(d))
            return false;
        // Six significant digits are written: 3.14159265 becomes 3.14159.
        const QByteArray text = QByteArray::number(d, 'g', 6);
        out.append(text);
        // Marks a whole number as a double: 3.0 is formatted as 3 and written as 3.0, which parse
        // reads back as a double and not as an integer.
        if (!text.contains('.') && !text.contains('e'))
            out.append(".0", 2);
        return true;
    }
    if (type == QMetaType::Bool) {
        if (data.toBool())
            out.append("true", 4);
        else
            out.append("false", 5);
        return true;
    }
    // Kept apart from the signed types below, because values above 9223372036854775807 would not
    // survive the conversion to qlonglong.
    if (type == QMetaType::ULongLong || type == QMetaType::ULong) {
        out.append(QByteArray::number(data.toULongLong()));
        return true;
    }
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out.append(QByteArray::number(data.toLongLong()));
        return true;
    default:
        break;
    }
    // Without a format set, Qt's text form is used. The getter returns a copy and has released the
    // mutex before the date is formatted.
    if (type == QMetaType::QDateTime) {
        const QString format = getDateTimeFormat();
        const QDateTime dt = data.toDateTime();
        writeString(format.isEmpty() ? dt.toString(Qt::TextDate) : dt.toString(format), out);
        return true;
    }
    if (type == QMetaType::QDate) {
        const QString format = getDateFormat();
        const QDate d = data.toDate();
        writeString(format.isEmpty() ? d.toString(Qt::TextDate) : d.toString(format), out);
        return true;
    }
    // Last resort for types not handled above: whatever Qt can convert to a string is written as
    // one, and anything else makes the whole serialization fail.
    if (data.canConvert<QString>()) {
        writeString(data.toString(), out);
        return true;
    }
    return false;
}

} // namespace

// Drops the success flag. A broken object gives an empty map and a broken array an empty list,
// which look just like a valid {} or []; use another overload where that matters.
QVariant parse(const QString& json)
{
    bool success = true;
    return parse(json, success, nullptr);
}

QVariant parse(const QString& json, bool& success)
{
    return parse(json, success, nullptr);
}

// Both outputs are reset first, so values from an earlier call cannot linger. errorText may be
// null and is filled only on failure.
QVariant parse(const QString& json, bool& success, QString* errorText)
{
    success = true;
    if (errorText)
        errorText->clear();
    // A null string counts as success with an invalid value, whereas a string holding only blanks
    // fails because a value is missing.
    if (json.isNull())
        return QVariant();
    Reader reader(json);
    const QVariant value = reader.parseValue(success);
    if (!success && errorText)
        *errorText = reader.error();
    return value;
}

QByteArray serialize(const QVariant& data)
{
    bool success = true;
    return serialize(data, success);
}

// All or nothing: a part that cannot be written makes the result empty, so half-written JSON never
// leaves this function.
QByteArray serialize(const QVariant& data, bool& success)
{
    QByteArray result;
    success = writeValue(data, result, 0);
    if (!success)
        return QByteArray();
    return result;
}

// A failure shows only as an empty string; valid output has at least one character.
QString serializeStr(const QVariant& data)
{
    return QString::fromUtf8(serialize(data));
}

QString serializeStr(const QVariant& data, bool& success)
{
    return QString::fromUtf8(serialize(data, success));
}

// Applies to the whole process and to every later serialization; an empty format brings back Qt's
// text form.
void setDateTimeFormat(const QString& format)
{
    QMutexLocker lock(&g_formatMutex);
    g_dateTimeFormat = format;
}

void setDateFormat(const QString& format)
{
    QMutexLocker lock(&g_formatMutex);
    g_dateFormat = format;
}

// Returns a copy made under the lock, so the caller can use it while another thread sets a new
// format.
QString getDateTimeFormat()
{
    QMutexLocker lock(&g_formatMutex);
    return g_dateTimeFormat;
}

QString getDateFormat()
{
    QMutexLocker lock(&g_formatMutex);
    return g_dateFormat;
}

// Rebuilds maps recursively and turns a hash into a map and a string list into a variant list.
// Other values are returned as they are.
QVariant clone(const QVariant& data)
{
    const int type = data.userType();
    if (type == QMetaType::QVariantMap) {
        QVariantMap result;
        const QVariantMap map = data.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            result.insert(it.key(), clone(it.value()));
        return result;
    }
    if (type == QMetaType::QVariantHash) {
        QVariantMap result;
        const QVariantHash hash = data.toHash();
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
            result.insert(it.key(), clone(it.value()));
        return result;
    }
    // The elements are not visited, so a hash inside a list keeps its type.
    if (type == QMetaType::QVariantList)
        return QVariantList(data.toList());
    if (type == QMetaType::QStringList) {
        QVariantList result;
        for (const QString& s : data.toStringList())
            result.append(s);
        return result;
    }
    return data;
}

// Adds or replaces one member of the map held in v, storing the value in the form clone gives it.
void insert(QVariant& v, const QString& key, const QVariant& value)
{
    // Anything other than a map, including an invalid variant or a hash, is discarded and replaced
    // by an empty map.
    if (v.userType() != QMetaType::QVariantMap)
        v = QVariantMap();
    QVariantMap map = v.toMap();
    map.insert(key, clone(value));
    v = map;
}

// Counterpart of insert for lists: a v that holds no QVariantList, a QStringList included, starts
// over as an empty list.
void append(QVariant& v, const QVariant& value)
{
    if (v.userType() != QMetaType::QVariantList)
        v = QVariantList();
    QVariantList list = v.toList();
    // The value becomes one element even if it is a list itself: appending [2,3] to [1] gives
    // [1,[2,3]].
    list.append(value);
    v = list;
}

} // namespace QtJson
