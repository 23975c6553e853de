/*
 * Turns stored settings into the fragments and commands that configure the terminal's network, and
 * reads its state back from files and program output. Configuration runs from the settings through
 * a mode value, which picks the interface directory and the address kind, to writeFragment, which
 * replaces one file at a time; the watcher is started last. Time synchronisation and the proxy
 * options share one path that builds a real and a masked text together. The reading methods fetch
 * raw bytes, leave their interpretation to NetworkParse and return a placeholder or 0 when the
 * source can't be read.
 */
#include "NetworkManager.h"

#include "CommandRunner.h"
#include "DBSetting.h"
#include "HxRoot.h"
#include "MyDebug.h"
#include "NetworkCredentials.h"
#include "NetworkParse.h"
#include "XSystem.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// The interface choice, interface.sh, lies directly in this directory; amode.sh and static.sh lie
// in its eth0 or wlan0 subdirectory, and wifi.sh in wlan0 only.
const QString kConfigDir = QStringLiteral("/HVX/etc/network/config");
const QString kWatchStarter = QStringLiteral("/HVX/bin/hvx_netif_watch_starter");
const QString kNetUp = QStringLiteral("/HVX/etc/network/net_up.sh");
const QString kNetDown = QStringLiteral("/HVX/etc/network/net_down.sh");
const QString kStatusFile = QStringLiteral("/var/tmp/network.status");
const QString kWifiProfile = QStringLiteral("無線LAN設定");
// The same text also names the numeric setting that switches proxy authentication on in
// proxyOptions; here it is the key of the credential row.
const QString kProxyRow = QStringLiteral("プロキシ認証");
const QString kNoNameServer = QStringLiteral("---.---.---.---");
const QString kPasswordMask = QStringLiteral("****");
constexpr int kProgramWaitMs = 30000;

bool cloudOrVelto()
{
    const int m = XSystem::mode();
    return m == XSystem::Cloud || m == XSystem::Velto;
}

// A setting that may be missing: true when the row exists.
bool readSetting(const QString& jname, int* value)
{
    return DBSetting::getParamJ(jname, value) == 0;
}

// A setting whose missing row counts as 0.
int settingOrZero(const QString& jname)
{
    // A missing row and a stored 0 look the same to the caller. Where the difference matters, as
    // in the choice of interface, readSetting is used instead.
    int v = 0;
    if (!DBSetting::getSetting(jname, &v))
        return 0;
    return v;
}

QString dotted(const int o[4])
{
    return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

QString nicOf(NetworkManager::NetworkMode mode)
{
    // The Lan bit alone decides: a mode without it counts as wireless.
    return (mode & NetworkManager::Lan) ? QStringLiteral("eth0") : QStringLiteral("wlan0");
}

// The platform's scripts read the fragments when the network comes up, also
// after a power cut: each is written to a file of its own beside it, flushed
// to the storage and renamed over it, so that it holds its old text or the
// whole new one whenever the writing stops.
bool writeFragment(const QString& file, const QString& text, bool ownerOnly = false)
{
    const QString path = hxPath(file);
    const QString temp = path + QStringLiteral(".new");
    QFile f(temp);
    // Truncating discards a temporary file left behind by a write that was cut off earlier.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ERR_LOG << "Can't open" << temp;
        return false;
    }
    // Before the text: a passphrase never stands in a file others may read.
    if (ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = text.toUtf8();
    // The order matters: flush hands QFile's own buffer to the system, and only then can fsync
    // bring the text to the storage. A short write stops the chain, so an incomplete file is never
    // renamed into place.
    bool written = f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    // std::rename replaces an existing target in one step, whereas QFile::rename refuses when the
    // target exists.
    written = written
        && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData())
            == 0;
    if (!written) {
        ERR_LOG << "Can't write" << path;
        // The fragment under its real name still holds the old text at this point; only the
        // temporary file is dropped.
        QFile::remove(temp);
        return false;
    }
    // The new name reaches the storage too.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that can't be opened is no failure: the rename has already taken effect, and
    // only its flush to the storage is left out.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// The value of a fragment line as a shell reading the file takes it
// literally; false for a value no line can hold (a control character).
bool fragmentValue(const QString& value, QString* out)
{
    bool plain = true;
    for (const QChar c : value) {
        const ushort u = c.unicode();
        // A newline in the value would end the line and let the rest stand as a line of its own.
        // The caller must check the result, because out is left untouched here.
        if (u < 0x20 || u == 0x7f)
            return false;
        // These characters have no special meaning to a shell inside an assigned value, so a text
        // made of them alone stays unquoted. One other character, such as a blank or a dollar
        // sign, has the whole value quoted.
        if (u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
            || QStringLiteral("-_.:/+,%=").contains(c))
            continue;
        plain = false;
    }
    if (plain) {
        *out = value;
        return true;
    }
    QString quoted = value;
    // A single-quoted shell text can't hold a single quote, so each one closes the quotes, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    *out = QLatin1Char('\'') + quoted + QLatin1Char('\'');
    return true;
}

// One shell word for a log line.
QString shellWord(const QString& text)
{
    // Quoted without fragmentValue's checks, since the result is only logged and no shell is given
    // it.
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

struct ProxyOptions {
    QString text; // what the program gets
    QString logged; // the same with the password masked
};

// Both texts are built from the same pieces, so the log never depends on
// finding the password inside the real text.
ProxyOptions proxyOptions()
{
    const int use = settingOrZero(QStringLiteral("プロキシ設定"));
    const int auth = settingOrZero(QStringLiteral("プロキシ認証"));
    int addr[4];
    bool complete = true;
    for (int i = 0; i < 4; ++i) {
        addr[i] = settingOrZero(QStringLiteral("プロキシアドレス%1").arg(i));
        if (addr[i] < 0)
            complete = false;
    }
    const int port = settingOrZero(QStringLiteral("プロキシポート番号"));

    ProxyOptions o;
    if (use == 0 || !complete) {
        DBG_LOG << "プロキシ未使用";
        return o;
    }
    if (auth > 0) {
        QString id;
        QString password;
        // The outcome shows in the two strings, which start empty.
        NetworkCredentials::readAuth(kProxyRow, &id, &password);
        // The log shows neither the user id nor the password: both are credentials.
        auto mask = [](const QString& v) { return v.isEmpty() ? QString() : kPasswordMask; };
        // A rejected id or password drops only the authentication piece; the proxy address is
        // still added below.
        if (!NetworkCredentials::isUsableProxyId(id)
            || !NetworkCredentials::isUsableProxyPassword(password)) {
            // Split by the program, what follows a blank would become
            // options of its own: the row is left out.
            ERR_LOG << "プロキシ認証 使用できない文字のため未使用:"
                    << (mask(id) + QLatin1Char(':') + mask(password));
        } else {
            const QString head = QStringLiteral("--proxy-anyauth -U ");
            o.text += head + id + QLatin1Char(':') + password + QLatin1Char(' ');
            o.logged += head + mask(id) + QLatin1Char(':') + mask(password) + QLatin1Char(' ');
        }
    }
    const QString address = QStringLiteral("--proxy %1:%2 ").arg(dotted(addr)).arg(port);
    o.text += address;
    o.logged += address;
    DBG_LOG << o.logged;
    return o;
}

// What differs between the routine and the operator-started synchronisation.
struct TimeSync {
    const char* ntpProgram;
    const char* httpProgram;
    const char* httpStarted;
    const char* ntpUnset;
    const char* ntpAllZero;
    const char* ntpStarted;
};

const TimeSync kRoutineSync = {"/HVX/bin/hvx_sync_ntp", "/HVX/bin/hvx_sync_ntp_http",
    "HTTP時刻同期_CLOUD/VELTO:", "NTP同期 不可（-1）", "NTP同期 不可（ALL 0）", "NTP同期:"};
const TimeSync kForcedSync = {"/HVX/bin/hvx_sync_ntp_douki", "/HVX/bin/hvx_sync_ntp_http_douki",
    "[強制]HTTP時刻同期_CLOUD/VELTO:", "[強制]NTP同期 不可（-1）", "[強制]NTP同期 不可（ALL 0）",
    "[強制]NTP同期:"};

bool syncTime(const TimeSync& sync)
{
    // Starts one synchronisation and returns without its outcome: true means that a program was
    // launched, not that the clock was set. With the NTP server switched off, Cloud and Velto use
    // the HTTP program with the proxy options, and the other modes do nothing. With it switched
    // on, the NTP program gets the address from the four settings.
    const int use = settingOrZero(QStringLiteral("NTPサーバーを使用"));
    if (use < 1) {
        if (cloudOrVelto()) {
            const QString program = QString::fromUtf8(sync.httpProgram);
            const ProxyOptions o = proxyOptions();
            // One argument and no shell: the proxy user id and password are
            // the user's own text.
            CommandRunner::startDetached(program, {o.text});
            IFO_LOG << sync.httpStarted << (program + QLatin1Char(' ') + shellWord(o.logged));
            return true;
        }
        IFO_LOG << "NTP同期 NTPサーバー使用しない";
        return false;
    }
    int addr[4];
    bool unset = false;
    bool allZero = true;
    for (int i = 0; i < 4; ++i) {
        addr[i] = settingOrZero(QStringLiteral("NTPサーバー%1").arg(i));
        // One negative part makes the whole address unset. Such a part is also not 0, so unset and
        // allZero can't both be true, and the order of the two tests below doesn't matter.
        if (addr[i] < 0)
            unset = true;
        if (addr[i] != 0)
            allZero = false;
    }
    if (unset) {
        IFO_LOG << sync.ntpUnset;
        return false;
    }
    if (allZero) {
        IFO_LOG << sync.ntpAllZero;
        return false;
    }
    // The line holds integers only.
    const QString line
        = QStringLiteral("%1 %2 &").arg(QString::fromUtf8(sync.ntpProgram), dotted(addr));
    CommandRunner::runShell(line);
    IFO_LOG << sync.ntpStarted << line;
    return true;
}

} // namespace

NetworkManager::NetworkManager(QObject* parent)
    : QObject(parent)
{
}

bool NetworkManager::setNetwork()
{
    // Wired with DHCP is the fallback: it stays in force when the interface setting is missing or
    // is neither 0 nor 1.
    NetworkMode mode = Lan | Dhcp;
    int wlan = -1;
    if (!readSetting(QStringLiteral("無線LAN"), &wlan)) {
        ERR_LOG << "強制的に有線LAN・DHCP(無線LAN 参照失敗)";
    } else if (wlan == 0 || wlan == 1) {
        const bool wired = wlan == 0;
        const NetworkMode nic = wired ? Lan : Wlan;
        int dhcp = -1;
        // A missing address-mode row gives DHCP on the chosen interface. This test comes before
        // the one for the terminal's mode, so it holds for a standalone terminal as well.
        if (!readSetting(wired ? QStringLiteral("DHCP") : QStringLiteral("DHCP(無線)"), &dhcp)) {
            if (wired)
                ERR_LOG << "強制的に有線LAN・DHCP(参照失敗)";
            else
                ERR_LOG << "強制的にWiFi・DHCP(参照失敗)";
            mode = nic | Dhcp;
        } else if (cloudOrVelto()) {
            mode = nic | (dhcp == 0 ? Static : Dhcp);
        } else {
            // A standalone terminal always has its fixed address.
            mode = nic | Static;
        }
    }

    setLanWlan(mode);
    // Each failure returns before the watcher is started, so the watcher isn't launched on an
    // incomplete address or Wi-Fi profile. The access point matters only for the wireless
    // interface.
    if (!setStaticDhcp(mode))
        return false;
    if ((mode & Wlan) && !setAccessPoint())
        return false;

    CommandRunner::startDetached(kWatchStarter, {});
    DBG_LOG << "cmd:" << kWatchStarter;
    return true;
}

bool NetworkManager::setLanWlan(NetworkManager::NetworkMode mode)
{
    // If both interface bits were set, Lan would win, in agreement with nicOf; with neither set
    // the fragment is written empty.
    QString text;
    if (mode & Lan) {
        DBG_LOG << "Select eth0";
        text = QStringLiteral("IFACE=eth0\n");
    } else if (mode & Wlan) {
        DBG_LOG << "Select wlan0";
        text = QStringLiteral("IFACE=wlan0\n");
    }
    return writeFragment(kConfigDir + QStringLiteral("/interface.sh"), text);
}

bool NetworkManager::setStaticDhcp(NetworkManager::NetworkMode mode)
{
    // Writes amode.sh and then static.sh for the interface in mode. The result covers more than
    // the writing: false also reports missing or negative address settings. In Cloud and Velto the
    // name server choice further down sets that result, in the other modes the twelve address,
    // mask and gateway rows do.
    const QString dir = kConfigDir + QLatin1Char('/') + nicOf(mode);
    QString amode;
    if (mode & Static) {
        DBG_LOG << "Select static ip address";
        amode = QStringLiteral("AMODE=static\n");
    } else if (mode & Dhcp) {
        DBG_LOG << "Select dhcp ip address";
        amode = QStringLiteral("AMODE=dhcp\n");
    }
    if (!writeFragment(dir + QStringLiteral("/amode.sh"), amode))
        return false;

    bool complete = true;
    // Wired and wireless keep separate rows. The part number comes last, so the first address part
    // is read from IPアドレス0 for eth0 and from IPアドレス(無線)0 for wlan0.
    const QString suffix = (mode & Lan) ? QString() : QStringLiteral("(無線)");
    const QString names[3] = {QStringLiteral("IPアドレス"), QStringLiteral("サブネットマスク"),
        QStringLiteral("ゲートウェイ")};
    int octets[3][4];
    for (int n = 0; n < 3; ++n) {
        for (int i = 0; i < 4; ++i) {
            const QString name = names[n] + suffix + QString::number(i);
            int v = 0;
            // A missing or negative part is written as 0, which keeps the fragment well formed,
            // while complete remembers that the address can't be used.
            if (!readSetting(name, &v)) {
                // Without the row there is no address to configure.
                ERR_LOG << "Failed get setting: " << name;
                v = 0;
                complete = false;
            } else if (v < 0) {
                v = 0;
                complete = false;
            }
            octets[n][i] = v;
        }
    }
    const int* ip = octets[0];
    const int broadcast[4] = {ip[0], ip[1], ip[2], 255};

    int dns[4];
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("DNS(共通)%1").arg(i);
        dns[i] = 0;
        // A missing DNS row counts as 0 and doesn't clear complete; only a stored negative part
        // makes the manual address invalid below.
        if (!readSetting(name, &dns[i])) {
            ERR_LOG << "Failed get setting: " << name;
            dns[i] = 0;
        }
    }

    QString nameServer;
    // Outside Cloud and Velto the gateway, octets[2], serves as the name server too, and the DNS
    // rows just read go unused.
    if (!cloudOrVelto()) {
        nameServer = dotted(octets[2]);
    } else {
        int dnsSetting = 0;
        // A static address has no DHCP server to supply a name server, so the automatic choice is
        // overridden with 0. A missing row also means the manual address.
        if (!readSetting(QStringLiteral("DNSの設定"), &dnsSetting) || (mode & Static))
            dnsSetting = 0;
        if ((mode & Dhcp) && dnsSetting != 0) {
            DBG_LOG << "DHCP＋DNS自動のため、DHCPから設定されたものを使う";
            // DHCP supplies the addresses, so gaps in the fixed ones don't count, and NAMESERVER
            // is written empty.
            complete = true;
        } else if (dns[0] < 0 || dns[1] < 0 || dns[2] < 0 || dns[3] < 0) {
            DBG_LOG << "手動設定でアドレスがないためNGとする";
            complete = false;
        } else {
            nameServer = dotted(dns);
            complete = true;
        }
    }

    const QString text = QStringLiteral("IPADDR=") + dotted(ip) + QStringLiteral("\nNETMASK=")
        + dotted(octets[1]) + QStringLiteral("\nBROADCAST=") + dotted(broadcast)
        + QStringLiteral("\nGATEWAY=") + dotted(octets[2]) + QStringLiteral("\nNAMESERVER=")
        + nameServer + QLatin1Char('\n');
    DBG_LOG << "Static setting: " << complete << text;
    if (!writeFragment(dir + QStringLiteral("/static.sh"), text))
        return false;
    return complete;
}

bool NetworkManager::setAccessPoint()
{
    const QString file = kConfigDir + QStringLiteral("/wlan0/wifi.sh");
    QString ssid;
    QString password;
    QString kind;
    // The strings start empty, and the check below refuses empty ones, so a profile that fills
    // none of them ends there.
    NetworkCredentials::readWifi(kWifiProfile, &ssid, &password, &kind);
    // An open network has no passphrase. The fixed word keeps it from failing the empty check
    // below and is written as WLAN_PASS=s:OPEN.
    if (kind == QLatin1String("OPEN"))
        password = QStringLiteral("OPEN");

    QString mode;
    QString pass;
    QString essid;
    // The s: prefix is added before the quoting, so both end up in one shell word: passphrase "my
    // pass" gives 's:my pass'. A control character in any of the three values is refused like a
    // missing profile. Emptying the file keeps an earlier profile's passphrase from staying in it.
    if (ssid.isEmpty() || password.isEmpty() || kind.isEmpty() || !fragmentValue(kind, &mode)
        || !fragmentValue(QStringLiteral("s:") + password, &pass) || !fragmentValue(ssid, &essid)) {
        // No profile to join: the file is left empty.
        writeFragment(file, QString(), true);
        // The network name and security kind are logged, but not the passphrase.
        ERR_LOG << "Failed getWifi:" << ssid << "," << kind;
        return false;
    }
    const QString text = QStringLiteral("WLAN_SMODE=") + mode + QStringLiteral("\nWLAN_PASS=")
        + pass + QStringLiteral("\nWLAN_ESSID=") + essid + QLatin1Char('\n');
    // The passphrase stands in this file in clear for the platform's script:
    // only the owner may read it.
    if (!writeFragment(file, text, true))
        return false;
    DBG_LOG << "AP info: " << kind << ssid;
    return true;
}

bool NetworkManager::downNetwork()
{
    // The watcher is stopped before the network goes down. The outcomes of both programs are
    // ignored, so true says only that both calls were made; together they may take 60 s.
    CommandRunner::run(
        QStringLiteral("killall"), {QStringLiteral("hvx_netif_watch")}, kProgramWaitMs);
    CommandRunner::run(kNetDown, {}, kProgramWaitMs);
    return true;
}

bool NetworkManager::resetWebServer()
{
    int port = 0;
    // Without a port setting nothing is restarted. Otherwise the result is true whatever the
    // command reports.
    if (!readSetting(QStringLiteral("ポート番号"), &port))
        return false;
    // The port is an integer, so the shell line can't pick up other text from the settings.
    const QString cmd = QStringLiteral("/HVX/bin/hvx_lighttpd_reboot %1").arg(port);
    DBG_LOG << "cmd:" << cmd;
    // Bounded like every other network program: a restart that hangs must
    // not hold the main thread for good.
    CommandRunner::runShell(cmd, kProgramWaitMs);
    return true;
}

bool NetworkManager::apiPortStatus()
{
    int port = 0;
    // A missing port setting becomes 0, which no established connection has as its local port, so
    // the answer is then false.
    if (!readSetting(QStringLiteral("ポート番号"), &port))
        port = 0;
    // The pipe to grep needs a shell; the line is fixed text without any setting in it.
    const CommandResult r
        = CommandRunner::runShell(QStringLiteral("netstat -nt | grep ESTABLISHED"), kProgramWaitMs);
    return NetworkParse::hasEstablishedLocalPort(r.out, QString::number(port));
}

bool NetworkManager::nowSettingNic()
{
    int v = -1;
    // True means that wired LAN is set. False covers the wireless setting and a missing row alike,
    // so it doesn't prove that wireless is in use.
    if (!readSetting(QStringLiteral("無線LAN"), &v))
        return false;
    return v == 0;
}

QString NetworkManager::getWlanVersion()
{
    QFile f(hxPath(QStringLiteral("/tmp/wifi.version")));
    if (!f.open(QIODevice::ReadOnly))
        return NetworkParse::kInitialising;
    return NetworkParse::textUpToNul(f.readAll());
}

bool NetworkManager::syncNtpServer()
{
    return syncTime(kRoutineSync);
}

bool NetworkManager::syncNtpServerDouki()
{
    return syncTime(kForcedSync);
}

QString NetworkManager::curlProxyOpt()
{
    return proxyOptions().text;
}

QString NetworkManager::getNetStatus(QString nic, int line)
{
    // The status file is opened anew on each call, so two calls may see different states. Lines
    // count from 1, and a number outside 1 to 10 gives an empty text. Naming an interface holds
    // most lines back as initialising until that interface's details are complete; an empty nic
    // skips this check.
    QFile f(hxPath(kStatusFile));
    if (!f.open(QIODevice::ReadOnly))
        return NetworkParse::kInitialising;
    return NetworkParse::statusLine(f.readAll(), nic, line);
}

QString NetworkManager::getEthIpaddr()
{
    return getNetStatus(QStringLiteral("eth0"), 2);
}

QString NetworkManager::getEthNetmask()
{
    return getNetStatus(QStringLiteral("eth0"), 3);
}

QString NetworkManager::getEthGateway()
{
    return getNetStatus(QStringLiteral("eth0"), 9);
}

QString NetworkManager::getWlanIpaddr()
{
    return getNetStatus(QStringLiteral("wlan0"), 5);
}

QString NetworkManager::getWlanNetmask()
{
    return getNetStatus(QStringLiteral("wlan0"), 6);
}

QString NetworkManager::getWlanGateway()
{
    return getNetStatus(QStringLiteral("wlan0"), 9);
}

bool NetworkManager::getEthActive()
{
    return getNetStatus(QString(), 1).contains(QLatin1String("eth0"));
}

bool NetworkManager::getWlanActive()
{
    return getNetStatus(QString(), 1).contains(QLatin1String("wlan0"));
}

int NetworkManager::getApSignalLevel()
{
    // Text that isn't an integer converts to 0, and convertApLevel turns that into level 0.
    return convertApLevel(getNetStatus(QStringLiteral("wlan0"), 8).toInt());
}

int NetworkManager::convertApLevel(int dbm)
{
    // Signal strengths are negative, so 0 and above stand for no reading. The limits belong to the
    // better level: -64 gives 3, -65 and -74 give 2, -75 gives 1.
    if (dbm >= 0)
        return 0;
    if (dbm >= -64)
        return 3;
    if (dbm >= -74)
        return 2;
    return 1;
}

int NetworkManager::getApSignalLevelOnce()
{
    // The profile is written first because the script that brings the network up reads it. Up to
    // three programs then run in turn, so a call can block for about 90 s.
    setAccessPoint();
    const CommandResult up = CommandRunner::run(kNetUp, {}, kProgramWaitMs);
    // No level is read after a script that didn't start or ran out of time; 0 is the same answer
    // as for no signal.
    if (!up.started || up.timedOut)
        return 0;
    const CommandResult r
        = CommandRunner::run(QStringLiteral("iwconfig"), {QStringLiteral("wlan0")}, kProgramWaitMs);
    int level = 0;
    if (!NetworkParse::iwconfigLinkLevel(r.out, &level))
        return 0;
    DBG_LOG << "AP signal level: " << level;
    CommandRunner::run(kNetDown, {}, kProgramWaitMs);
    return convertApLevel(level);
}

int NetworkManager::getApSignalLevel(QString essid)
{
    // The SSID goes as an argument of its own, never through a shell.
    const CommandResult r = CommandRunner::run(QStringLiteral("iwlist"),
        {QStringLiteral("wlan0"), QStringLiteral("scanning"), QStringLiteral("essid"), essid},
        kProgramWaitMs);
    int level = 0;
    // Takes the first signal level in the scan output; output without one, for example because the
    // network wasn't found, gives 0.
    if (!NetworkParse::scanSignalLevel(r.out, &level))
        return 0;
    DBG_LOG << "AP signal level: " << level;
    return convertApLevel(level);
}

bool NetworkManager::getSsidList(QStringList* list)
{
    const QStringList args = {QStringLiteral("wlan0"), QStringLiteral("scanning")};
    const CommandResult r = CommandRunner::run(QStringLiteral("iwlist"), args, kProgramWaitMs);
    DBG_LOG << "cmd:" << (QStringLiteral("iwlist ") + args.join(QLatin1Char(' ')));
    DBG_LOG << QString::fromUtf8(r.out);
    const QStringList ssids = NetworkParse::scanSsids(r.out);
    DBG_LOG << "ssids:" << ssids;
    // The names are added to what the list already holds, and list must not be null. Networks with
    // an empty name are left out, but a name reported by several access points appears several
    // times. The result is true even when the scan finds nothing.
    list->append(ssids);
    return true;
}

QString NetworkManager::getDnsAddr()
{
    int o[4];
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("DNS(共通)%1").arg(i);
        o[i] = 0;
        if (!readSetting(name, &o[i])) {
            ERR_LOG << "Failed get setting: " << name;
            o[i] = 0;
        }
        // The first negative part ends the reading and gives the dashes, since part of an address
        // is of no use. Missing rows count as 0 instead.
        if (o[i] < 0)
            return kNoNameServer;
    }
    return dotted(o);
}

QString NetworkManager::getDnsAddrDhcp(QString nic)
{
    QFile f(hxPath(QStringLiteral("/etc/resolv.conf")));
    if (!f.open(QIODevice::ReadOnly)) {
        ERR_LOG << "Open failed /etc/resolv.conf";
        return NetworkParse::kInitialising;
    }
    return NetworkParse::resolvNameServer(f.readAll(), nic).value_or(NetworkParse::kInitialising);
}

QString NetworkManager::getNetMacaddress(QString nic)
{
    // The system has this file only while the interface exists, so a failed open is reported as
    // not detected. The address is returned in upper case.
    QFile f(hxPath(QStringLiteral("/sys/class/net/%1/address").arg(nic)));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("未検出");
    return NetworkParse::macAddress(f.readAll());
}

QString NetworkManager::getEthMacaddr()
{
    return getNetMacaddress(QStringLiteral("eth0"));
}

QString NetworkManager::getWlanMacaddr()
{
    return getNetMacaddress(QStringLiteral("wlan0"));
}
