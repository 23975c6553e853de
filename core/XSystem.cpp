#include "XSystem.h"

#include "CommandRunner.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "MyDebug.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int XSystem::sysmode = XSystem::Basic;
int XSystem::sysmodel = 0;

namespace
{

// Installed by main (the settings table of the store, a layer above); until
// then no setting is read and every caller keeps its default.
std::atomic<XSystem::SettingReader> g_settingReader{nullptr};

// Per-terminal shift of the daily reboot, drawn once by the constructor.
int rebootOffset = 0;

// A write whose line does not read back is repeated, but only so often: the
// main thread must come back well before the freeze watchdog's 15 s.
constexpr int kGpioWriteAttempts = 5;
constexpr int kGpioWriteWaitMs = 1000;

// Epoch second 0 stands for "no deadline" in the switch-back times, so one QDateTime holds both
// the time and whether it counts.
const QDateTime& disarmed()
{
    static const QDateTime zero = QDateTime::fromSecsSinceEpoch(0);
    return zero;
}

// The validity test also makes a default-constructed QDateTime count as not armed.
bool isArmed(const QDateTime& t)
{
    return t.isValid() && t.toSecsSinceEpoch() != 0;
}

QString gpioValuePath(int line)
{
    return hxPath(QStringLiteral("/sys/class/gpio/gpio%1/value").arg(line));
}

// Writes a small file in a world-writable folder (/tmp, /var/tmp). Whatever
// stands at the name is removed first and the file is created afresh without
// following links, so a planted link cannot make us overwrite another file.
bool writeOwnFile(const QString& path, const QByteArray& content)
{
    const QByteArray name = QFile::encodeName(path);
    // A name that does not exist yet is the normal first run, so ENOENT is no failure.
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return false;
    // O_EXCL makes the open fail if something has appeared at the name again since the unlink.
    const int fd
        = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const char* p = content.constData();
    qint64 left = content.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        // A signal may interrupt the write before any byte is out; the same bytes are then tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as failure too, since retrying it could loop without end.
        if (n <= 0) {
            ok = false;
            break;
        }
        // write() may take only part of the content; the next round goes on from there.
        p += n;
        left -= n;
    }
    // close() stands first so that the descriptor is released even when ok is already false, and
    // its own failure counts as well.
    return ::close(fd) == 0 && ok;
}

// Opens a parameter file and fills the outputs line by line; lines that are
// missing leave their outputs empty.
bool readParamLines(const QString& platformPath, const QList<QString*>& outputs)
{
    // Cleared before the open, so a missing file cannot leave the caller with values from an
    // earlier read. The pointers are not tested and must not be null.
    for (QString* out : outputs)
        *out = QString();
    QFile file(hxPath(platformPath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    // Must come before the first readLine(), otherwise the text is decoded with the locale's
    // codec.
    in.setCodec("UTF-8");
    for (QString* out : outputs) {
        if (!in.atEnd())
            *out = in.readLine();
    }
    return true;
}

} // namespace

void XSystem::setSettingReader(SettingReader reader)
{
    g_settingReader.store(reader);
}

bool XSystem::readSetting(const QString& jname, int* value)
{
    // Loaded once into a local, so the pointer that is tested is also the one that is called, even
    // if another thread installs a different reader in between. On false without a reader, value
    // is left as the caller set it.
    const SettingReader reader = g_settingReader.load();
    return reader && reader(jname, value);
}

XSystem::XSystem()
    : QObject(nullptr)
{
    DBG_LOG << "ctor.";
    initGpip();

    switchBack249 = disarmed();
    switchBack250 = disarmed();
    switchBack44 = disarmed();

    // Read before the ticker starts, so the level found at start-up is not reported as a change.
    lastInput = gpio(Gpio248);

    ticker = new QTimer(this);
    connect(ticker, &QTimer::timeout, this, &XSystem::tickerTask);
    ticker->setInterval(300);
    ticker->start();

    // The version text carries the mode's suffix, so setMode() has to run before the first
    // getInstance() for "-C" or "-V" to reach the file. A failed write is only logged.
    if (!writeOwnFile(
            hxPath(QStringLiteral("/var/tmp/halvernx.status")), applicationVersion().toLatin1()))
        ERR_LOG << "システムバージョン書き出し失敗";

    // Until this has run, rebootTime() works with an offset of 0.
    rebootOffset = rebootOffsetFor(termSerialNumber());
    DBG_LOG << "offset" << rebootOffset;
}

XSystem* XSystem::getInstance()
{
    // Built on the first call, in the calling thread; the ticker belongs to that thread and needs
    // its event loop to fire.
    static XSystem instance;
    return &instance;
}

void XSystem::setMode(_xmode mode)
{
    sysmode = mode;
}

int XSystem::mode()
{
    return sysmode;
}

int XSystem::getModel()
{
    // The two status files are looked up again on every call. The card file is tested first, so it
    // wins when both exist, and 1 is the answer when neither does.
    int model = 1;
    if (QFile::exists(hxPath(QStringLiteral("/tmp/iccard.status"))))
        model = 0;
    else if (QFile::exists(hxPath(QStringLiteral("/tmp/finger.status"))))
        model = 2;
    sysmodel = model;
    return model;
}

bool XSystem::isDemoMode()
{
    int value = 0;
    // Without a reader or a row the answer is false, and so it is for any value other than 1.
    return readSetting(QStringLiteral("デモモード"), &value) && value == 1;
}

// __DATE__ has fixed columns: "Jul  4 2025" gives month code 7, day 4 from columns 4 and 5 (a
// one-digit day is padded with a space) and year digit 5, so the text is "X02-5704". October to
// December become X, Y and Z to keep the month to one character.
QString XSystem::versionFromBuildDate(const char* buildDate, int mode)
{
    const QString date = QString::fromLatin1(buildDate);
    static const char* const months[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const codes[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "X", "Y", "Z"};
    QString month;
    for (int i = 0; i < 12; ++i) {
        if (date.contains(QLatin1String(months[i]))) {
            month = QLatin1String(codes[i]);
            break;
        }
    }
    const int day = date.mid(4, 2).trimmed().toInt();
    const int year = date.mid(7).trimmed().toInt();
    QString text
        = QStringLiteral("X02-%1%2%3").arg(year % 10).arg(month).arg(day, 2, 10, QLatin1Char('0'));
    if (mode == Cloud)
        text += QLatin1String("-C");
    else if (mode == Velto)
        text += QLatin1String("-V");
    return text;
}

QString XSystem::applicationVersion()
{
    return versionFromBuildDate(__DATE__, mode());
}

bool XSystem::needUpdate(QString version)
{
    return versionIsNewer(version, applicationVersion());
}

bool XSystem::versionIsNewer(const QString& version, const QString& running)
{
    // Upper case on both sides keeps a difference in letter case from deciding the comparison.
    const QString a = version.toUpper();
    const QString b = running.toUpper();
    // The version carries only the last digit of the build year, so a plain
    // comparison would put 2030 ("0") below 2029 ("9"). A differing digit is
    // read as the nearest year to the running build's: up to four years ahead
    // is newer, up to five behind is older.
    static const QRegularExpression form(QStringLiteral("^X02-([0-9])[1-9XYZ][0-9]{2}"));
    const QRegularExpressionMatch ma = form.match(a);
    const QRegularExpressionMatch mb = form.match(b);
    if (ma.hasMatch() && mb.hasMatch()) {
        const int ya = ma.captured(1).toInt();
        const int yb = mb.captured(1).toInt();
        // With 0 against a running 9, (0 - 9 + 10) % 10 is 1, so it is newer; 4 against 9 gives 5
        // and is older.
        if (ya != yb)
            return (ya - yb + 10) % 10 < 5;
    }
    // With equal year digits plain text order is enough: the month codes 1 to 9 sort before X, Y,
    // Z, and the day has two digits. Equal texts are not newer. Texts of another form are compared
    // here as a whole.
    return QString::compare(a, b, Qt::CaseSensitive) > 0;
}

QString XSystem::termSerialNumber()
{
    const CommandResult r = CommandRunner::run(QStringLiteral("/HVX/bin/hvx_eeprom"),
        {QStringLiteral("-R"), QStringLiteral("-r"), QStringLiteral("0x0"), QStringLiteral("-l"),
            QStringLiteral("0x40")});
    // Output of a run that timed out may be cut short, so it is dropped rather than taken as a
    // number.
    const QString out = r.timedOut ? QString() : QString::fromUtf8(r.out);
    if (out.startsWith(QLatin1String("SN="))) {
        QString sn = out.mid(3);
        // Spaces inside the number go as well: "SN=12 34" followed by a line end gives "1234".
        sn.remove(QLatin1Char(' '));
        // The program ends its line; the line end is no part of the number.
        while (sn.endsWith(QLatin1Char('\n')) || sn.endsWith(QLatin1Char('\r')))
            sn.chop(1);
        return sn;
    }
    ERR_LOG << "シリアルナンバーが見つかりません:" << out;
    return QStringLiteral("未設定");
}

bool XSystem::getCloudInfo(QString* url, QString* key, QString* third)
{
    // The order of this list is the order of the lines in the file.
    return readParamLines(QStringLiteral("/HVX/var/cloud.param"), {url, key, third});
}

bool XSystem::getVeltoInfo(QString* url, QString* key)
{
    return readParamLines(QStringLiteral("/HVX/var/velto.param"), {url, key});
}

bool XSystem::lockWebSerive()
{
    const QByteArray stamp
        = HxClock::now().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")).toLatin1();
    // An existing lock file is replaced with a new time stamp, so a second call succeeds and does
    // not tell that the lock was already there.
    if (!writeOwnFile(hxPath(QStringLiteral("/tmp/webservice.lock")), stamp))
        return false;
    IFO_LOG << "webservice.lock 作成";
    return true;
}

bool XSystem::unlockWebSerive()
{
    IFO_LOG << "webservice.lock 削除";
    QFile::remove(hxPath(QStringLiteral("/tmp/webservice.lock")));
    // True even when there was no lock file to remove.
    return true;
}

bool XSystem::mountUsbmem()
{
    // Without arguments mount lists what is mounted; the test below matches the disk's partitions
    // too, such as /dev/sda1.
    const CommandResult r = CommandRunner::run(QStringLiteral("mount"), {});
    if (r.timedOut)
        return false;
    return QString::fromLocal8Bit(r.out).contains(QLatin1String("/dev/sda"));
}

int XSystem::rebootOffsetFor(const QString& serial)
{
    bool ok = false;
    const int n = serial.trimmed().toInt(&ok);
    // Seeding with the serial number makes the draw repeatable: a terminal gets the same offset
    // after every start, while different numbers spread over the hour. Text that is no int, such
    // as "未設定", seeds with 0, so those terminals share one offset.
    QRandomGenerator generator(quint32(ok ? n : 0));
    return int(generator.generate() % 3600u);
}

QTime XSystem::rebootTimeFor(int minutes, int offsetSecs)
{
    QTime t(0, 0);
    if (minutes >= 0 && minutes < 24 * 60)
        t = QTime(minutes / 60, minutes % 60);
    // QTime wraps at midnight: 23:50 moved by 1800 seconds is 00:20.
    return t.addSecs(offsetSecs);
}

QTime XSystem::rebootTime()
{
    // Stays 0 when the setting cannot be read, which puts the reboot at 00:00 plus the offset.
    int value = 0;
    readSetting(QStringLiteral("リブート時間帯"), &value);
    const QTime t = rebootTimeFor(value, rebootOffset);
    DBG_LOG << "reboot" << t;
    return t;
}

void XSystem::initGpip()
{
    static const struct {
        int line;
        const char* direction;
    } lines[] = {
        {3, "out"},
        {192, "out"},
        {44, "out"},
        {248, "in"},
        {249, "out"},
        {250, "out"},
        {240, "in"},
        {241, "in"},
        {242, "in"},
        {243, "in"},
        {244, "out"},
        {245, "out"},
        {246, "out"},
        {247, "out"},
    };
    // One run of the helper program for each line, each waited for before the next.
    for (const auto& l : lines)
        CommandRunner::runShell(
            QStringLiteral("/HVX/bin/hvx_gpio %1 %2").arg(l.line).arg(QLatin1String(l.direction)));
}

// The value file holds the level as text with a line end, at which atoi stops. A failed open or
// read is logged and gives 0, the same as a low line.
int XSystem::gpio(GpioCh line)
{
    const QString path = gpioValuePath(line);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        ERR_LOG << "GPIO" << int(line) << "fopen failed" << path;
        return 0;
    }
    char buf[129] = {};
    const qint64 n = file.read(buf, 128);
    if (n <= 0) {
        ERR_LOG << "GPIO" << int(line) << "fread failed" << path;
        return 0;
    }
    return std::atoi(buf);
}

void XSystem::gpio(GpioCh line, int level)
{
    // Any level other than 0 means 1, so that the comparison with the read-back level can match.
    const int wanted = level ? 1 : 0;
    for (int attempt = 0; attempt < kGpioWriteAttempts; ++attempt) {
        CommandRunner::runShell(
            QStringLiteral("/HVX/bin/hvx_gpio_value %1 %2").arg(int(line)).arg(wanted),
            kGpioWriteWaitMs);
        // The line itself is asked, not the helper's exit code; a match ends the loop, so a normal
        // write runs the helper once.
        if (gpio(line) == wanted)
            return;
    }
    ERR_LOG << "GPIO" << int(line) << "write failed" << wanted;
}

bool XSystem::getTelephoneLine()
{
    return gpio(Gpio44) == 1;
}

void XSystem::endModemLine()
{
    gpio(Gpio44, 0);
    DBG_LOG << "回線OFF";
}

void XSystem::gpio(GpioCh line, int level, int seconds)
{
    QDateTime* switchBack = nullptr;
    switch (line) {
    case Gpio249:
        switchBack = &switchBack249;
        break;
    case Gpio250:
        switchBack = &switchBack250;
        break;
    case Gpio44:
        switchBack = &switchBack44;
        break;
    default:
        // Lines without a switch-back time are left alone entirely: not even the level is written.
        return;
    }
    // Written before the deadline is taken, so repeated attempts do not shorten the output time. A
    // new call on the same line replaces the earlier deadline: 5 seconds from 10:00:00 ends at the
    // first tick from 10:00:05 on.
    gpio(line, level);
    *switchBack = HxClock::now().addSecs(seconds);
}

void XSystem::tickerTask()
{
    const QDateTime now = HxClock::now();

    const struct {
        QDateTime* switchBack;
        GpioCh line;
        const char* text;
    } timed[] = {
        {&switchBack249, Gpio249, "GPIO1 タイムアウト！！"},
        {&switchBack250, Gpio250, "GPIO2 タイムアウト！！"},
        {&switchBack44, Gpio44, "TEL OUT タイムアウト！！"},
    };
    for (const auto& t : timed) {
        if (!isArmed(*t.switchBack) || now < *t.switchBack)
            continue;
        // The level is read from the line at the deadline, not remembered from the start, so what
        // gets inverted is whatever stands there now.
        const int level = gpio(t.line);
        IFO_LOG << t.text << level;
        *t.switchBack = disarmed();
        gpio(t.line, level == 0 ? 1 : 0);
    }

    if (gpio(Gpio248) != lastInput) {
        IFO_LOG << "GPIO イベント" << lastInput;
        Q_EMIT trigerEvent(lastInput);
    }
    lastInput = gpio(Gpio248);

    // Several 300 ms ticks fall into this second; the repeats just write the same relay level
    // again.
    if (now.time().second() == 0)
        checkTelephoneLine(false);
}

void XSystem::initTelephoneLine(bool first)
{
    int start = -1;
    int end = -1;
    int function = -1;
    const bool okStart = readSetting(QStringLiteral("回線切替時間帯(開始)"), &start);
    const bool okEnd = readSetting(QStringLiteral("回線切替時間帯(終了)"), &end);
    const bool okFunction = readSetting(QStringLiteral("回線切替機能"), &function);
    IFO_LOG << "回線切替:" << function << start << end;

    // All three settings are needed; with one missing, switching is disabled and the relay goes to
    // fax.
    if (!okStart || !okEnd || !okFunction) {
        lineSwitchOn = false;
        windowStart = -1;
        windowEnd = -1;
        DBG_LOG << "読み込み失敗のため無効";
        gpio(Gpio44, 0);
        return;
    }
    lineSwitchOn = function == 1;
    // A fresh set-up ends a forced modem connection, otherwise the check below would return at
    // once.
    modemForced = false;
    windowStart = start;
    windowEnd = end;

    // Equal times would make a window without length, so they disable switching even when the
    // function is set to 1.
    if (start == end) {
        lineSwitchOn = false;
        windowStart = -1;
        windowEnd = -1;
        DBG_LOG << "同一時間のため無効";
        gpio(Gpio44, 0);
        return;
    }
    checkTelephoneLine(first);
}

void XSystem::checkTelephoneLine(bool first)
{
    // While the modem is forced on, the window must not take the relay away, not even at its
    // edges.
    if (modemForced) {
        DBG_LOG << "モデム着信中";
        return;
    }
    if (!lineSwitchOn) {
        if (first) {
            DBG_LOG << "初回 回線OFF";
            gpio(Gpio44, 0);
        }
        return;
    }
    const QTime t = HxClock::now().time();
    // Minutes since midnight, the unit of windowStart and windowEnd.
    const int m = t.hour() * 60 + t.minute();

    if (!first) {
        // Between the edges the relay stays as it is, whoever set it.
        if (m == windowStart) {
            DBG_LOG << "回線ON" << windowStart << windowStart << windowEnd;
            gpio(Gpio44, 1);
        } else if (m == windowEnd) {
            DBG_LOG << "回線OFF" << windowEnd << windowStart << windowEnd;
            gpio(Gpio44, 0);
        }
        return;
    }

    // At start-up no edge has been seen, so the relay is set from where the time lies. The start
    // minute is inside, the end minute outside: with a window from 1320 to 360 (22:00 to 06:00),
    // 1380 is inside and 360 is not.
    bool inside = false;
    if (windowStart < windowEnd)
        inside = windowStart <= m && m < windowEnd;
    else if (windowStart > windowEnd)
        inside = m >= windowStart || m < windowEnd; // the window crosses midnight
    if (inside) {
        DBG_LOG << "初回 回線ON" << m << windowStart << windowEnd;
        gpio(Gpio44, 1);
    } else {
        DBG_LOG << "初回 回線OFF" << m << windowStart << windowEnd;
        gpio(Gpio44, 0);
    }
}

void XSystem::forceModemLine(bool on)
{
    DBG_LOG << "強制モデム制御: " << on;
    // Set before the relay is written; it holds checkTelephoneLine() off until it is cleared here
    // or by initTelephoneLine().
    modemForced = on;
    gpio(Gpio44, on ? 1 : 0);
}
