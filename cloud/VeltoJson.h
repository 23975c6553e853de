#pragma once

#include <QString>
#include <QStringList>

// The request bodies of the Velto service as VeltoAPI sends them: one JSON
// object without white space, "client_key" first, then "token", then the
// operation's own members. Kept apart from the client so that each body can
// be checked on its own.
class VeltoJson
{
public:
    // A JSON string literal: the text in double quotes, with quotes,
    // backslashes and control characters escaped, so that no value from a
    // file, a setting or the database can break out of its member.
    static QString str(const QString& text);

    // {"client_key":key} (the token request).
    static QString tokenBody(const QString& clientKey);
    // {"client_key":key,"token":token} followed by `members` (already written
    // as ,"name":value pairs without the leading comma) when not empty.
    static QString frame(const QString& clientKey, const QString& token,
        const QString& members = QString());

    // One stamp of "/putStamp" from a row as the store's batch reads give it
    // (user_id, date, stamptime, kubun, flag, rowid):
    // {"ymd":yyyyMMdd,"hms":hhmmss,"id_code":id,"kubun":kind,"flag":code},
    // every value a JSON number.
    static QString stamp(const QStringList& row);
    // The flag as the service counts it: "A" 1, "C" 2, "D" 3, "S" 6, else 0.
    static int flagCode(const QString& flag);

    // One element of "infos" of "/putHalvernInfo":
    // {"key":k,"value":v,"update_time":t } (one blank before the brace).
    static QString infoEntry(const QString& key, const QString& value, const QString& updateTime);

    // Local "yyyyMMddhhmmss" of a time_t.
    static QString localTime(qint64 secs);
};
