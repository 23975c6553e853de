/*
 * Edits one communication setting on a keypad and puts the saved value into effect. The
 * constructor derives the title from the id, calls loadData, and then builds the keypad from
 * keyType and values, so the title has to be set first and the keypad made last. Once a value is
 * saved, the title decides whether the telephone line or the network is set up again.
 */
#include "Form4Settei6Shosai.h"

#include "Form4Settei6Tsusin.h"
#include "Heartbeat.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "NetworkManager.h"
#include "XSystem.h"

Form4Settei6Shosai::Form4Settei6Shosai(QObject* parent, QString id)
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor." << id;
    itemId = id;
    title = getTitle(itemId);
    bgImagePath = QStringLiteral("../Parts/設定系/ネットワーク/背景_%1.png");
    pageCode = 37;
    parentPageCode = 36;
    loadData();
    const bool address = keyType == QStringLiteral("アドレス");
    keypad = new Keypad(this, address ? 463 : 493, 81, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei6Shosai::clickMyLabel);
    updateScreenNew();
}

Form4Settei6Shosai::~Form4Settei6Shosai()
{
    delete keypad;
    keypad = nullptr;
    DBG_LOG << "dest.";
}

bool Form4Settei6Shosai::opens(const QString& id)
{
    // An id without a title is refused, and so are "10" and "20", which the list sends to pages 38
    // and 39.
    return !Form4Settei6Tsusin::GetTitle(id).isEmpty() && id != QLatin1String("10")
        && id != QLatin1String("20");
}

QString Form4Settei6Shosai::getTitle(QString id)
{
    return Form4Settei6Tsusin::GetTitle(id);
}

bool Form4Settei6Shosai::isTelephoneLine() const
{
    return title == QStringLiteral("回線切替機能") || title == QStringLiteral("回線切替時間帯")
        || title == QStringLiteral("着信切替");
}

void Form4Settei6Shosai::applySettings()
{
    Form4Settei0ShosaiBase2::applySettings();
    if (isTelephoneLine()) {
        XSystem::getInstance()->initTelephoneLine(true);
        return;
    }
    bool up = false;
    {
        // Two programs of up to 30 s each, then the set-up: the watchdog
        // must not take the wait for a frozen terminal.
        HeartbeatPass pass;
        // The network goes down before it is set up from the stored values, both inside one pass.
        NetworkManager::downNetwork();
        up = NetworkManager::setNetwork();
    }
    selftick.fetch_add(1);
    // The list that opens next shows the live values as they come.
    if (!up)
        ERR_LOG << "ネットワーク設定失敗:" << title;
}
