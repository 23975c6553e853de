/*
 * Edits one entry of a settings menu and checks it against related stored values before saving.
 * The constructor loads the entry and builds the keypad from it; on saving, the keypad's values
 * are taken over first, then the entry's id selects the check. Each check ends either in
 * refuseEntry, which leaves the database untouched, or in store.
 */
#include "Form4Settei1Shosai.h"

#include "BeepModule.h"
#include "Form4Settei1System1.h"
#include "Keypad.h"
#include "KeypadText.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "System1Rules.h"

#include <QDebug>

#define S1_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

Form4Settei1Shosai::Form4Settei1Shosai(QObject* parent, QString id)
    : Form4Settei0ShosaiBase2(parent)
{
    S1_LOG << "ctor.";
    itemId = id;
    title = getTitle(itemId);
    bgImagePath = QStringLiteral("../Parts/設定系/システム1/背景_%1.png");
    pageCode = 26;
    parentPageCode = 25;
    // The keypad below is built from keyType and values, so the data has to be loaded before it.
    loadData();
    keypad = new Keypad(this, 493, 81, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei1Shosai::clickMyLabel);
    updateScreenNew();
}

Form4Settei1Shosai::~Form4Settei1Shosai()
{
    S1_LOG << "dest.";
    delete keypad;
    keypad = nullptr;
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

QString Form4Settei1Shosai::getTitle(QString id)
{
    return Form4Settei1System1::GetTitle(id);
}

// Leaves the page only when saveData reports success; otherwise the editor stays open.
void Form4Settei1Shosai::store()
{
    if (saveData())
        moveToBack();
}

int Form4Settei1Shosai::storedValue(const QString& name)
{
    // A row that cannot be read counts as 0.
    int v = 0;
    loadDataValue(name, &v);
    return v;
}

void Form4Settei1Shosai::trySaveAndMove()
{
    if (!takeKeypadValues())
        return;
    switch (System1Rules::checkOf(itemId)) {
    case System1Rules::DayChange:
        saveValueHigawariJikoku();
        return;
    case System1Rules::ModeBand:
        saveValueSyutaikinModeJikoku();
        return;
    case System1Rules::ClockInDisabled:
        saveShukinMukou();
        return;
    case System1Rules::StoreAtOnce:
        store();
        return;
    }
}

void Form4Settei1Shosai::saveValueHigawariJikoku()
{
    // The limit is itself a stored setting, read anew at each save, so a changed limit counts from
    // the next save on.
    const int other = storedValue(System1Rules::otherOf(itemId));
    const int limit = storedValue(L("出勤退勤日替時刻差範囲"));
    if (System1Rules::dayChangeTooFar(values.value(0), other, limit)) {
        // The limit is worded by the keypad's own formatter for this key type, so it reads like
        // the times entered.
        refuseEntry(L("出勤日替時刻と退勤日替時刻の差は%1までです。")
                   .arg(Keypad::toText(keyType, limit, false)));
        return;
    }
    store();
}

void Form4Settei1Shosai::saveValueSyutaikinModeJikoku()
{
    // Gives the names of two rows, the other entry's name followed by (開始) and by (終了).
    const QString pattern = System1Rules::otherOf(itemId) + QStringLiteral("(%1)");
    const int os = storedValue(pattern.arg(L("開始")));
    const int oe = storedValue(pattern.arg(L("終了")));
    // A value that was not entered becomes -1, while a stored row that cannot be read becomes 0.
    const int s = values.value(0, -1);
    const int e = values.value(1, -1);
    const bool overlap = System1Rules::bandsOverlap(s, e, os, oe);
    S1_LOG << "val1->" << os << "val2->" << oe << "myval1->" << s << "myval2->" << e
           << (overlap ? "true" : "false");
    if (overlap) {
        refuseEntry(L("出勤・退勤モードの時間帯が重なっています。"));
        return;
    }
    store();
}

void Form4Settei1Shosai::saveShukinMukou()
{
    if (System1Rules::crossesMidnight(values.value(0, -1), values.value(1, -1))) {
        const QString message = L("日付(午前零時)を跨ぐ設定はできません。");
        S1_LOG << message;
        refuseEntry(message);
        return;
    }
    store();
}
