/*
 * Shows a read-only page of system information. Each foreground pass gathers the values afresh
 * from the modules into one Sources record, lets SystemInfoRules turn it into placed rows, and
 * draws each row as a name with its value. The only touch it answers is Back, which returns to the
 * settings menu at the level the constructor stored.
 */
#include "Form6Mainte1SystemInfo.h"

#include "BeepModule.h"
#include "CloudAPI.h"
#include "FingerModule.h"
#include "Form1Clock.h"
#include "Form4Settei0MenuBase.h"
#include "Heartbeat.h"
#include "ICCardModule.h"
#include "ItemPainter.h"
#include "LabelItemList.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "NetworkManager.h"
#include "SystemInfoRules.h"
#include "VeltoAPI.h"
#include "XSystem.h"

namespace
{

// Sets size and opaque black together, so that names and values differ only in size.
void black(FontStyle* f, int px)
{
    f->px = px;
    f->margin = 0;
    f->r = 0;
    f->g = 0;
    f->b = 0;
    f->a = 255;
}

} // namespace

Form6Mainte1SystemInfo::Form6Mainte1SystemInfo(QObject* parent, MenuModes::MenuMode mode)
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor.";
    itemId = QString();
    title = QStringLiteral("システム情報");
    bgImagePath = QStringLiteral("../Parts/設定系/メンテナンス/背景_%1.png");
    pageCode = 57;
    parentPageCode = 24;
    // The settings top menu reopens at the level it was left at.
    Form4Settei0MenuBase::StaticMenuMode = mode;
    connect(myLabel, &MyLabel::clicked, this, &Form6Mainte1SystemInfo::clickMyLabel);
    updateScreenNew();
}

Form6Mainte1SystemInfo::~Form6Mainte1SystemInfo()
{
    DBG_LOG << "dest.";
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
}

QString Form6Mainte1SystemInfo::getTitle(QString)
{
    // The key is ignored, as the page has a single title.
    return title;
}

void Form6Mainte1SystemInfo::updateScreenNew()
{
    activate();
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    // The title belongs to the background part, drawn once before updateScreen adds the rows.
    ItemPainter(myLabel, &item).text(title, 70, 24, 26, 0, ItemPainter::White);
    myLabel->setCopy();
    myLabel->setFlash();
    updateScreen();
}

void Form6Mainte1SystemInfo::setForeground()
{
    SystemInfoRules::Sources s;
    s.mode = XSystem::mode();
    s.version = XSystem::applicationVersion();
    {
        // The serial number and the reader's version each run a program
        // bounded at 30 s: the watchdog is told to wait.
        HeartbeatPass pass;
        // Both calls block the page, so they share one pass; selftick moves once the pass has
        // ended.
        s.serial = XSystem::termSerialNumber();
        s.readerVersion = ICCardModule::getVersion();
    }
    selftick.fetch_add(1);
    s.ethMac = NetworkManager::getEthMacaddr();
    s.wlanMac = NetworkManager::getWlanMacaddr();
    s.fingerUnit = FingerModule::isActive();
    s.wifiVersion = NetworkManager::getWlanVersion();
    // The client key comes from the client that the mode uses; in a mode other than 1 or 2 it is
    // left as Sources was created.
    if (s.mode == 1)
        s.clientKey = Form1Clock::cloudClientInUse()->clientKey();
    else if (s.mode == 2)
        s.clientKey = Form1Clock::veltoClientInUse()->clientKey();
    for (const SystemInfoRules::Row& row : SystemInfoRules::rows(s)) {
        myLabel->initItem(&item);
        item.label.x = row.x;
        item.label.y = row.y;
        black(&item.label, 24);
        item.label.text = row.name;
        // The value stands 25 right of and 30 below its name: a row at 40, 100 has its value at
        // 65, 130.
        item.sublabel.x = row.x + 25;
        item.sublabel.y = row.y + 30;
        black(&item.sublabel, 20);
        item.sublabel.text = row.value;
        myLabel->setItem(&item);
    }
}

void Form6Mainte1SystemInfo::moveToBack()
{
    // Without a switchboard the touch has no effect.
    if (PageSwitchboard* b = switchboard())
        b->moveToMenu(24, this, Form4Settei0MenuBase::StaticMenuMode);
}

void Form6Mainte1SystemInfo::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "Active:" << (active ? "true" : "false") << "id:" << id;
    if (!label || !active)
        return;
    if (id == QLatin1String("_BG_Back")) {
        BeepModule::playTouchOK();
        moveToBack();
    }
}
