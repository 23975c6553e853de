/*
 * Prepares the update page for the list row whose id it is given, taking the title from that
 * list's static lookup. The data is loaded before the keypad is built, since the keypad receives
 * keyType and values in its constructor.
 */
#include "Form6Mainte5Shosai.h"

#include "Form6Mainte5SystemSettei.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"

Form6Mainte5Shosai::Form6Mainte5Shosai(QObject* parent, QString id)
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor.";
    itemId = id;
    title = getTitle(id);
    bgImagePath = QStringLiteral("../Parts/設定系/メンテナンス/背景_%1.png");
    pageCode = 63;
    parentPageCode = 62;
    loadData();
    keypad = new Keypad(this, 492, 155, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form6Mainte5Shosai::clickMyLabel);
    updateScreenNew();
}

Form6Mainte5Shosai::~Form6Mainte5Shosai()
{
    DBG_LOG << "dest.";
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
    delete keypad;
    // Cleared because the base class destructor still runs after this one and must not find a
    // dangling pointer.
    keypad = nullptr;
}

QString Form6Mainte5Shosai::getTitle(QString id)
{
    return Form6Mainte5SystemSettei::GetTitle(id);
}
