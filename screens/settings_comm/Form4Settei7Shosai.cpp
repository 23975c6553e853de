/*
 * Prepares the shared detail base for one chime or clock entry: the constructor sets title,
 * background and page codes, loads the data, then builds the keypad that the destructor deletes.
 */
#include "Form4Settei7Shosai.h"

#include "Form4Settei7ChimeDateNtp.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"

Form4Settei7Shosai::Form4Settei7Shosai(QObject* parent, QString key)
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor." << key;
    itemId = key;
    title = getTitle(itemId);
    bgImagePath = QStringLiteral("../Parts/設定系/チャイム/背景_%1.png");
    pageCode = 41;
    parentPageCode = 40;
    // keyType and values are read below to build the keypad, so the load stays ahead of it.
    loadData();
    const bool address = keyType == QStringLiteral("アドレス");
    keypad = new Keypad(this, address ? 463 : 493, 81, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei7Shosai::clickMyLabel);
    updateScreenNew();
}

Form4Settei7Shosai::~Form4Settei7Shosai()
{
    DBG_LOG << "dest.";
    delete keypad;
    keypad = nullptr;
}

bool Form4Settei7Shosai::opens(const QString& key)
{
    // A title equal to the key means the id is unknown, so it is refused.
    return key != QLatin1String("00") && Form4Settei7ChimeDateNtp::GetTitle(key) != key;
}

QString Form4Settei7Shosai::getTitle(QString key)
{
    return Form4Settei7ChimeDateNtp::GetTitle(key);
}
