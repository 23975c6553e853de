/*
 * Builds the request bodies as plain text, without a JSON library, so each text value has to go
 * through str() before it is put into a body. The caller joins the results of stamp() or
 * infoEntry() into a members text, and frame() wraps that with the key and token. The functions
 * keep no state, so the order of calls is free.
 */
#include "VeltoJson.h"

#include "DBDakoku.h"

#include <QDateTime>

QString VeltoJson::str(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString VeltoJson::tokenBody(const QString& clientKey)
{
    return QStringLiteral("{\"client_key\":%1}").arg(str(clientKey));
}

QString VeltoJson::frame(const QString& clientKey, const QString& token, const QString& members)
{
    QString body = QStringLiteral("{\"client_key\":") + str(clientKey)
        + QStringLiteral(",\"token\":") + str(token);
    // The comma belongs to the members, so without members the body still closes as valid JSON.
    if (!members.isEmpty())
        body += QLatin1Char(',') + members;
    body += QLatin1Char('}');
    return body;
}

int VeltoJson::flagCode(const QString& flag)
{
    if (flag == QLatin1String("A"))
        return 1;
    if (flag == QLatin1String("C"))
        return 2;
    if (flag == QLatin1String("D"))
        return 3;
    if (flag == QLatin1String("S"))
        return 6;
    return 0;
}

QString VeltoJson::stamp(const QStringList& row)
{
    // value() gives an empty text past the end of a short row, which then counts as 0 in the body.
    const QString send = DBDakoku::toDakokuSendStamptime(row.value(1), row.value(2));
    // Numbers, never texts: a leading zero of the time (083000) is dropped.
    return QStringLiteral("{\"ymd\":%1,\"hms\":%2,\"id_code\":%3,\"kubun\":%4,\"flag\":%5}")
        .arg(send.left(8).toLongLong())
        .arg(send.right(6).toLongLong())
        .arg(row.value(0).toLongLong())
        .arg(row.value(3).toLongLong())
        .arg(flagCode(row.value(4)));
}

QString VeltoJson::infoEntry(const QString& key, const QString& value, const QString& updateTime)
{
    // One arg() call fills all three places at once, so a "%1" inside a value is not taken for a
    // placeholder.
    return QStringLiteral("{\"key\":%1,\"value\":%2,\"update_time\":%3 }")
        .arg(str(key), str(value), str(updateTime));
}

QString VeltoJson::localTime(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyyMMddhhmmss"));
}
