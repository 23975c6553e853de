/*
 * Edits one lunch-box setting on the keypad and stores it. The entry's id decides the title, the
 * background and whether a time check stands between the keypad and the database. A refused window
 * shows its message and is not stored.
 */
#include "Form4Settei3Shosai.h"

#include "BeepModule.h"
#include "BentoRules.h"
#include "Form4Settei3Bento.h"
#include "Keypad.h"
#include "KeypadText.h"
#include "MyLabel.h"

#include <QDebug>

#define S31_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

Form4Settei3Shosai::Form4Settei3Shosai(QObject* parent, QString id)
    : Form4Settei0ShosaiBase2(parent)
{
    S31_LOG << "ctor.";
    itemId = id;
    title = getTitle(itemId);
    bgImagePath = BentoRules::backgroundPattern(itemId);
    pageCode = 31;
    parentPageCode = 30;
    // Fills what the keypad is built from, so it comes first.
    loadData();
    keypad = new Keypad(this, 493, 81, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei3Shosai::clickMyLabel);
    updateScreenNew();
}

Form4Settei3Shosai::~Form4Settei3Shosai()
{
    S31_LOG << "dest.";
    delete keypad;
    keypad = nullptr;
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

QString Form4Settei3Shosai::getTitle(QString id)
{
    return Form4Settei3Bento::GetTitle(id);
}

void Form4Settei3Shosai::store()
{
    if (saveData())
        moveToBack();
}

void Form4Settei3Shosai::trySaveAndMove()
{
    if (!takeKeypadValues())
        return;
    if (BentoRules::isOrderWindow(itemId)) {
        saveBentoOpenedTime();
        return;
    }
    store();
}

void Form4Settei3Shosai::saveBentoOpenedTime()
{
    // A missing end counts as -1: a start of 5 without an end is refused, because -1 is less than
    // 5.
    if (BentoRules::crossesMidnight(values.value(0, -1), values.value(1, -1))) {
        BeepModule::playTouchNG();
        showError(QStringLiteral("日付(午前零時)を跨ぐ設定はできません。"), QString());
        return;
    }
    store();
}
