/*
 * Shows the communication settings as a two-part list, a title bar and a value button per entry,
 * and passes taps on to the page that edits the entry. The constructor builds the entries, reads
 * the stored choices and condenses them into flags. Drawing then asks the flags which entries are
 * greyed and whether a value comes from the store or from the running network. A timer repeats the
 * drawing, while the flags stay as they were built.
 */
#include "Form4Settei6Tsusin.h"

#include "DBSetting.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "NetworkManager.h"
#include "XSystem.h"

#include <QTimer>

namespace
{

bool cloudOrVelto()
{
    return XSystem::mode() == XSystem::Cloud || XSystem::mode() == XSystem::Velto;
}

// A setting that cannot be read counts as 0.
int settingOrZero(const char* jname)
{
    int v = 0;
    // A non-zero return means the read failed, so whatever it left in v is dropped and the feature
    // counts as switched off.
    if (DBSetting::getParamJ(QString::fromUtf8(jname), &v) != 0)
        return 0;
    return v;
}

} // namespace

Form4Settei6Tsusin::Form4Settei6Tsusin(QObject* parent, MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei6Tsusin::clickMyLabel);
    title = QStringLiteral("通信設定");
    reportImagePath = QStringLiteral("../Parts/設定系/ネットワーク/説明_%1.png");
    prevPageCode = 34;
    nextPageCode = 40;
    shosaiPageCode = 37;
    // The order matters: the flags are computed from what the four loads put into stored, and
    // updateScreenNew needs both the items and the flags, since drawing asks isEnabledItem and
    // getValue about each entry.
    createItems();
    loadDns();
    loadDataWifi();
    loadDataKaisen();
    loadDataProxy();
    flags = TsusinRules::flags(stored, cloudOrVelto());
    updateScreenNew();

    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &Form4Settei6Tsusin::timeout);
    refreshTimer->setInterval(RefreshMs);
    refreshTimer->start();
}

// The refresh timer goes with the screen as its child; the connection to
// MyLabel ends with the object.
Form4Settei6Tsusin::~Form4Settei6Tsusin()
{
    DBG_LOG << "dest.";
}

QString Form4Settei6Tsusin::GetTitle(QString id)
{
    return TsusinRules::title(id);
}

QString Form4Settei6Tsusin::getTitle(QString id)
{
    return GetTitle(id);
}

void Form4Settei6Tsusin::createItems()
{
    // The same mode test goes into the flags in the constructor, so the entries listed and the
    // rules that grey them belong to the same mode.
    if (cloudOrVelto())
        createItemsForCloud();
    else
        createItemsForBasic();
}

void Form4Settei6Tsusin::createItemsForCloud()
{
    appendEntries(true);
}

void Form4Settei6Tsusin::createItemsForBasic()
{
    appendEntries(false);
}

void Form4Settei6Tsusin::appendEntries(bool cloud)
{
    for (const TsusinRules::Entry& e : TsusinRules::entries(cloud))
        items.append({QString::fromLatin1(e.id), QString::fromUtf8(e.title), e.x, e.y});
}

void Form4Settei6Tsusin::loadDns()
{
    stored.dns = settingOrZero("DNSの設定");
}

void Form4Settei6Tsusin::loadDataWifi()
{
    stored.wlan = settingOrZero("無線LAN");
    stored.dhcp = settingOrZero("DHCP");
    stored.dhcpWlan = settingOrZero("DHCP(無線)");
}

void Form4Settei6Tsusin::loadDataKaisen()
{
    stored.kaisen = settingOrZero("回線切替機能");
}

void Form4Settei6Tsusin::loadDataProxy()
{
    stored.proxy = settingOrZero("プロキシ設定");
    stored.proxyAuth = settingOrZero("プロキシ認証");
}

bool Form4Settei6Tsusin::isEnabledItem(QString id)
{
    return TsusinRules::isEnabled(flags, id);
}

QString Form4Settei6Tsusin::getValue(QString id)
{
    // The flags pick the source, so one entry can show the stored value in one set-up and the live
    // address in another. The NetworkManager cases are asked again at each redraw, which is how a
    // newly assigned address reaches the screen. A source without a case falls through to the
    // empty string.
    const TsusinRules::Source source = TsusinRules::sourceOf(flags, id);
    switch (source) {
    case TsusinRules::StoredValue:
        return loadValue(getTitle(id));
    case TsusinRules::EthAddress:
        return NetworkManager::getEthIpaddr();
    case TsusinRules::EthNetmask:
        return NetworkManager::getEthNetmask();
    case TsusinRules::EthGateway:
        return NetworkManager::getEthGateway();
    case TsusinRules::WlanAddress:
        return NetworkManager::getWlanIpaddr();
    case TsusinRules::WlanNetmask:
        return NetworkManager::getWlanNetmask();
    case TsusinRules::WlanGateway:
        return NetworkManager::getWlanGateway();
    case TsusinRules::AccessPoint:
        return TsusinRules::accessPointText(NetworkManager::getApSignalLevel());
    case TsusinRules::StoredNameServer:
        return NetworkManager::getDnsAddr();
    case TsusinRules::DhcpNameServerEth:
        return NetworkManager::getDnsAddrDhcp(QStringLiteral("eth0"));
    case TsusinRules::DhcpNameServerWlan:
        return NetworkManager::getDnsAddrDhcp(QStringLiteral("wlan0"));
    case TsusinRules::DnsManual:
    case TsusinRules::DnsAuto:
        return TsusinRules::dnsText(source);
    case TsusinRules::Proxy:
        return TsusinRules::proxyText(flags);
    }
    return QString();
}

void Form4Settei6Tsusin::setItems(QString selected)
{
    // Every bar in the background and the foreground alike, so a full redraw
    // with a selection shows the whole list.
    for (const MenuItem& entry : items)
        setItem(entry, entry.id == selected, isEnabledItem(entry.id));
    // The explanation picture belongs to a selected entry, so it is left out while nothing is
    // selected.
    if (!selected.isEmpty())
        setFgReportImage();
}

void Form4Settei6Tsusin::setForeground()
{
    // The bars are drawn unselected too: a refresh may have put the selected
    // bar into the saved copy, which an unselect would otherwise show again.
    setItems(selectedId);
}

void Form4Settei6Tsusin::setItem(MenuItem entry, bool selected, bool enabled)
{
    setItem(entry.id, entry.title, entry.x, entry.y, selected, enabled);
}

void Form4Settei6Tsusin::setItem(
    QString id, QString caption, int x, int y, bool selected, bool enabled)
{
    // On a greyed entry or an inactive screen both halves are given an empty id, which
    // clickMyLabel matches to no action.
    const bool touchable = active && enabled && !id.isEmpty();

    ItemPainter paint(myLabel, &item);
    const bool longCaption = caption.size() >= 11;
    // Grey wins over selection: a disabled entry keeps 133 even when selected. An enabled one is
    // white (255) on the red bar and black (0) on the white bar.
    const int grey = !enabled ? 133 : (selected ? 255 : 0);
    // The halves carry different ids: for entry "05" the title bar is "Bar05", which selects it,
    // and the value button is "05", which opens its editor. With x = 20 the bar covers 20 to 235
    // and the button 239 to 360, leaving a gap of 4. A caption of 11 or more characters drops from
    // size 18 to 16 and sits one pixel lower.
    paint.button(touchable ? QStringLiteral("Bar") + id : QString(), x, y, 215, 40, caption, x + 20,
        y + (longCaption ? 10 : 9), longCaption ? 16 : 18, 0, TextColour{grey, grey, grey, 255},
        selected ? QStringLiteral("../Parts/設定系/説明付/バー選択赤.png")
                 : QStringLiteral("../Parts/設定系/説明付/バー通常白.png"));

    // The value stays white on a greyed entry: its box is dark either way.
    const QString value = getValue(id);
    const bool longValue = TsusinRules::isLongValue(value);
    paint.button(touchable ? id : QString(), x + 219, y, 121, 40, value, x + 280,
        y + (longValue ? 11 : 8), longValue ? 14 : 20, 1, ItemPainter::White,
        selected ? QStringLiteral("../Parts/設定系/説明付/バーボタン選択.png")
                 : QStringLiteral("../Parts/設定系/説明付/バーボタン.png"));
}

void Form4Settei6Tsusin::moveToWifi(QString id)
{
    // Without a switchboard the tap has no effect.
    if (PageSwitchboard* s = switchboard())
        s->moveToShosai(38, this, id);
}

void Form4Settei6Tsusin::moveToProxy(QString id)
{
    if (PageSwitchboard* s = switchboard())
        s->moveToShosai(39, this, id);
}

void Form4Settei6Tsusin::clickMyLabel(MyLabel* obj, QString id)
{
    if (!obj)
        return;
    IFO_LOG << "id:" << id;
    // "10" and "20" must be tested before the numeric case, which would otherwise send them to the
    // keypad editor. "00" is named separately because toInt gives 0 for it, just as it does for
    // text that is no number. "Bar05" therefore fails the numeric test and reaches the last case,
    // where its last two characters give the id "05".
    if (id == QLatin1String("Prev"))
        moveToPrev();
    else if (id == QLatin1String("Next"))
        moveToNext();
    else if (id == QLatin1String("Back"))
        moveToBack();
    else if (id == QLatin1String("10"))
        moveToWifi(id);
    else if (id == QLatin1String("20"))
        moveToProxy(id);
    else if (id == QLatin1String("00") || id.toInt() != 0)
        moveToShosai(id);
    else if (id.startsWith(QLatin1String("Bar")))
        updateScreenAndSelect(id.right(2));
}

void Form4Settei6Tsusin::timeout()
{
    // The live values are read again; the stored choices and the selection stay.
    updateScreenNew();
}
