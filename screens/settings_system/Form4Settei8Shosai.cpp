/*
 * Edits one entry of system settings 3 with a keypad. The constructor loads the stored values and
 * hands them to the keypad; trySaveAndMove takes them back, saves them and returns to the list,
 * staying on the page if either step fails. The reboot band is converted on both ways.
 */
#include "Form4Settei8Shosai.h"

#include "BeepModule.h"
#include "Form4Settei8System3.h"
#include "Keypad.h"
#include "KeypadText.h"
#include "MyLabel.h"
#include "System3Rules.h"
#include "XSystem.h"

#include <QDebug>

#define S3_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

Form4Settei8Shosai::Form4Settei8Shosai(QObject* parent, QString id)
    : Form4Settei0ShosaiBase2(parent)
{
    S3_LOG << "ctor.";
    itemId = id;
    title = getTitle(itemId);
    bgImagePath = QStringLiteral("../Parts/設定系/システム3/背景_%1.png");
    pageCode = 45;
    parentPageCode = 44;
    loadData();
    // Converted before the keypad is built, as the keypad starts from values: a stored 120 is
    // edited as 2.
    if (System3Rules::isRebootBand(title)) {
        if (!values.isEmpty())
            values[0] = System3Rules::minutesToHours(values.at(0));
        resultText = System3Rules::rebootTimeText(XSystem::rebootTime());
    }
    keypad = new Keypad(this, 493, 81, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei8Shosai::clickMyLabel);
    updateScreenNew();
}

Form4Settei8Shosai::~Form4Settei8Shosai()
{
    S3_LOG << "dest.";
    delete keypad;
    keypad = nullptr;
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

QString Form4Settei8Shosai::getTitle(QString id)
{
    return Form4Settei8System3::GetTitle(id);
}

void Form4Settei8Shosai::trySaveAndMove()
{
    if (!takeKeypadValues())
        return;
    // Back to the stored unit before saving, 2 to 120; without this the hours would be stored as
    // minutes.
    if (System3Rules::isRebootBand(title) && !values.isEmpty())
        values[0] = System3Rules::hoursToMinutes(values.at(0));
    if (!saveData())
        return;
    moveToBack();
}
