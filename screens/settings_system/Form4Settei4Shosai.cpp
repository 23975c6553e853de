/*
 * Edits one entry of the inquiry and printing settings. A save passes up to three checks in turn:
 * enough input on the keypad, the allowed range, and for some entries a comparison with another
 * stored setting. The first that fails beeps, shows its message and ends the attempt, so only one
 * message appears at a time.
 */
#include "Form4Settei4Shosai.h"

#include "BeepModule.h"
#include "Form4Settei4SyokaiInsatsu.h"
#include "InquiryPrintRules.h"
#include "Keypad.h"
#include "KeypadText.h"
#include "MyLabel.h"

#include <QDebug>

#define S33_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

Form4Settei4Shosai::Form4Settei4Shosai(QObject* parent, QString key)
    : Form4Settei0ShosaiBase2(parent)
{
    S33_LOG << "ctor.";
    itemId = key;
    title = getTitle(itemId);
    pageCode = 33;
    parentPageCode = 32;
    loadData();
    keypad = new Keypad(this, 493, 81, keyType, values, false);
    bgImagePath = QStringLiteral("../Parts/設定系/照会印刷/背景_%1.png");
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei4Shosai::clickMyLabel);
    updateScreenNew();
}

Form4Settei4Shosai::~Form4Settei4Shosai()
{
    S33_LOG << "dest.";
    delete keypad;
    keypad = nullptr;
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

QString Form4Settei4Shosai::getTitle(QString id)
{
    return Form4Settei4SyokaiInsatsu::GetTitle(id);
}

void Form4Settei4Shosai::store()
{
    if (saveData())
        moveToBack();
}

void Form4Settei4Shosai::trySaveAndMove()
{
    // Copied before the checks, since the comparison with the other setting reads values and not
    // the keypad.
    values = keypad->getValues();
    if (!keypad->isMinimumOrMore()) {
        BeepModule::playTouchNG();
        showError(KeypadText::shortMessage(), QString());
        S33_LOG << QStringLiteral("\"%1\"").arg(KeypadText::shortMessage());
        return;
    }
    if (isOutOfRange()) {
        BeepModule::playTouchNG();
        showError(KeypadText::rangeMessage(keyType, min, max), QString());
        return;
    }
    // The entry's id chooses the path; both cross-checked kinds end in saveAgainstTheOther.
    switch (InquiryPrintRules::crossCheckOf(itemId)) {
    case InquiryPrintRules::InquiryDays:
        saveValueSyokaiData();
        return;
    case InquiryPrintRules::CorrectionRange:
        saveValueSyuseiData();
        return;
    case InquiryPrintRules::NoCrossCheck:
        store();
        return;
    }
}

void Form4Settei4Shosai::saveValueSyokaiData()
{
    saveAgainstTheOther();
}

void Form4Settei4Shosai::saveValueSyuseiData()
{
    saveAgainstTheOther();
}

// Serves both entries of a pair: otherOf names the partner row, and the item id tells
// crossCheckMessage which side is being edited. The partner is read from the database at each
// save, so the comparison uses its stored value.
void Form4Settei4Shosai::saveAgainstTheOther()
{
    // A missing row counts as 0.
    int other = 0;
    loadDataValue(InquiryPrintRules::otherOf(itemId), &other);
    const QString refusal
        = InquiryPrintRules::crossCheckMessage(itemId, values.value(0, -1), other);
    // An empty message means the two settings agree.
    if (!refusal.isEmpty()) {
        BeepModule::playTouchNG();
        showError(refusal, QString());
        return;
    }
    store();
}
