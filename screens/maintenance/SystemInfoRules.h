#pragma once

#include <QList>
#include <QString>

// The rows of the system information page (page 57) and how their values
// read: each a name with its value below it, in two columns.
class SystemInfoRules
{
public:
    struct Row {
        QString name;
        QString value;
        int x = 0; // the name's; the value stands 25 right and 30 below
        int y = 0;
    };
    struct Sources {
        int mode = 0;
        QString version;
        QString serial;
        QString ethMac;
        QString wlanMac;
        QString readerVersion;
        bool fingerUnit = false;
        QString wifiVersion;
        QString clientKey;
    };
    // Eight rows in Basic mode, nine with the client key in Cloud and Velto.
    static QList<Row> rows(const Sources& s);
    static QString applicationName(int mode);
    // A secret key shown by its last four characters only.
    static QString maskedKey(const QString& key);
};
