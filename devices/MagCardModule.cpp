/*
 * Turns each message from the magnetic card reader into events: the raw one first, then, once the
 * checks are passed, one identification event. The choice between master card, data-entry card and
 * layout is left to MagCardTrack::decide, which gets the settings as arguments; the code here
 * loads them, logs the outcome and looks up the user's name. The settings, the sound limit and the
 * server are static, so all instances share them, and flushSetting has to fill them before a swipe
 * can match a layout.
 */
#include "MagCardModule.h"

#include "BacklightHook.h"
#include "CardMessage.h"
#include "DBMaster.h"
#include "DBSetting.h"
#include "HxClock.h"
#include "ICCardModule.h"
#include "LocalSocketIpcServer.h"
#include "MyDebug.h"

#include <limits>

namespace
{

const QString kMagCard = QStringLiteral("magcard");

// A layout setting: the row's value when it exists and fits a 16-bit member
// (a value that does not fit would wrap to some other position).
bool readLayoutSetting(const QString& jname, qint16* out)
{
    int value = -1;
    if (!DBSetting::getSetting(jname, &value))
        return false;
    // Checked before the cast: 70000 would otherwise become position 4464. A refused value leaves
    // *out as it was.
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return false;
    *out = qint16(value);
    return true;
}

} // namespace

LocalSocketIpcServer* MagCardModule::serverSocket = nullptr;
qint16 MagCardModule::startPos[MagCardTrack::LayoutCount] = {-1, -1, -1};
qint16 MagCardModule::endPos[MagCardTrack::LayoutCount] = {-1, -1, -1};
qint16 MagCardModule::securityPos[MagCardTrack::LayoutCount] = {-1, -1, -1};
qint16 MagCardModule::security1[MagCardTrack::LayoutCount] = {-1, -1, -1};
qint16 MagCardModule::security2[MagCardTrack::LayoutCount] = {-1, -1, -1};
bool MagCardModule::hasSecurity = false;
// The lowest value lies before any clock reading, so the first refused swipe sounds.
qint64 MagCardModule::errDatetime = std::numeric_limits<qint64>::min();
int MagCardModule::masterCardNumber = MagCardModule::DefaultMasterCardNumber;
int MagCardModule::dataEntryCardNumber = MagCardModule::DefaultDataEntryCardNumber;

MagCardModule::MagCardModule(QObject* parent)
    : QObject(parent)
{
    // Only the instance that opens the server is connected to it and loads the settings; one built
    // while that server exists gets no swipes from it.
    if (!serverSocket) {
        serverSocket
            = new LocalSocketIpcServer(QString::fromLatin1(CardMessage::MagSocketPath), this);
        connect(serverSocket, &LocalSocketIpcServer::messageReceived, this,
            &MagCardModule::messageReceived);
        flushSetting();
    }
}

MagCardModule::~MagCardModule()
{
    // The server goes with its owner; a later module may open a new one.
    if (serverSocket && serverSocket->parent() == this)
        serverSocket = nullptr;
}

MagCardModule* MagCardModule::getInstance()
{
    static MagCardModule instance;
    return &instance;
}

bool MagCardModule::intValiant(QString* text)
{
    return MagCardTrack::intValiant(text);
}

MagLayout MagCardModule::layout(int i)
{
    // There is no range check: i has to be 0 to LayoutCount - 1.
    MagLayout l;
    l.startPos = startPos[i];
    l.endPos = endPos[i];
    l.securityPos = securityPos[i];
    l.security1 = security1[i];
    l.security2 = security2[i];
    return l;
}

// Rewrites the shared settings in place and without a lock, so it belongs in the thread that
// handles swipes.
void MagCardModule::flushSetting()
{
    // Cleared first because the loop below can only set it.
    hasSecurity = false;
    // The limit is lifted: the next refused swipe sounds.
    errDatetime = std::numeric_limits<qint64>::min();

    for (int i = 0; i < MagCardTrack::LayoutCount; ++i) {
        const QString n = QString::number(i);
        qint16 v[5] = {-1, -1, -1, -1, -1};
        // The chain stops at the first setting that fails, so v may be half filled; the reset
        // below then makes the start -1, which judge reports as NotInUse.
        const bool all = readLayoutSetting(QStringLiteral("ID番号読取位置%1(開始)").arg(n), &v[0])
            && readLayoutSetting(QStringLiteral("ID番号読取位置%1(終了)").arg(n), &v[1])
            && readLayoutSetting(QStringLiteral("セキュリティ開始位置") + n, &v[2])
            && readLayoutSetting(QStringLiteral("セキュリティ番号1") + n, &v[3])
            && readLayoutSetting(QStringLiteral("セキュリティ番号2") + n, &v[4]);
        if (!all) {
            for (qint16& x : v)
                x = -1;
        }
        startPos[i] = v[0];
        endPos[i] = v[1];
        securityPos[i] = v[2];
        security1[i] = v[3];
        security2[i] = v[4];
        if (all && securityPos[i] >= 0)
            hasSecurity = true;
        // The security numbers are what a card must carry: never logged.
        DBG_LOG << (all ? "磁気カードパラメータ 取得成功:" : "磁気カードパラメータ 取得失敗:") << i
                << startPos[i] << endPos[i] << securityPos[i];
    }

    // Overwritten before the read, so a number from an earlier load cannot outlive its row.
    masterCardNumber = DefaultMasterCardNumber;
    DBSetting::getSetting(QStringLiteral("磁気マスターカード番号"), &masterCardNumber);
    dataEntryCardNumber = DefaultDataEntryCardNumber;
    DBSetting::getSetting(QStringLiteral("磁気データ入力カード番号"), &dataEntryCardNumber);
}

void MagCardModule::playRateLimitedNG()
{
    // On the monotonic clock: setting the wall clock back must not silence
    // refusals until it has caught up again.
    const qint64 now = HxClock::monotonicMs();
    // After a sound at 5000 the limit is 6000: a refusal at 5400 is silent and does not extend it,
    // one at 6001 sounds again.
    if (errDatetime < now) {
        ICCardModule::playNGSound();
        errDatetime = now + NgSoundIntervalMs;
    }
}

void MagCardModule::messageReceived(QString message)
{
    BacklightHook::wake();

    CardMessage::MagCardFields card;
    QString why;
    if (!CardMessage::readMagCard(message, &card, &why)) {
        // Neither event; the text is not logged, it may hold a card number.
        ERR_LOG << "磁気カード メッセージ異常:" << why;
        playRateLimitedNG();
        return;
    }

    // Sent before the checks, so a swipe with a bad check result or length still reaches the raw
    // event's receivers.
    Q_EMIT cardTouchRaw(card.id, kMagCard, card.len);

    if (card.result != QLatin1String("0")) {
        ERR_LOG << "磁気カード チェックサム異常など";
        playRateLimitedNG();
        return;
    }

    bool isNumber = false;
    int n = card.len.toInt(&isNumber, 10);
    // Text that is no number counts as length 0 and falls to the range check.
    if (!isNumber)
        n = 0;
    if (n <= 0 || n > MaxTrackLength) {
        ERR_LOG << "磁気カード データ長異常:" << card.len;
        playRateLimitedNG();
        return;
    }

    MagLayout layouts[MagCardTrack::LayoutCount];
    for (int i = 0; i < MagCardTrack::LayoutCount; ++i)
        layouts[i] = layout(i);
    const MagCardTrack::Decision d = MagCardTrack::decide(
        card.id, n, masterCardNumber, dataEntryCardNumber, layouts, hasSecurity);

    // Only logging: the decision is already made. The list is empty for a master or data-entry
    // card, as decide returns before trying a layout.
    for (const MagCardTrack::Trial& t : d.trials) {
        using Step = MagCardTrack::Step;
        const int i = t.layout;
        switch (t.step) {
        // These three steps end before an ID is cut, so they skip the masked ID line.
        case Step::NotInUse:
            DBG_LOG << "判定値なし" << i;
            continue;
        case Step::TooShortForId:
            ERR_LOG << "ID切り出し データ長不足" << n << endPos[i];
            continue;
        case Step::TooShortForSecurity:
            ERR_LOG << "セキュリティ データ長不足" << n << securityPos[i];
            continue;
        default:
            break;
        }
        // What is cut from the track is shown masked, like the track itself.
        DBG_LOG << "ID(" << i << "): " << CardMessage::maskedNumber(t.idText);
        switch (t.step) {
        case Step::IdNotNumber:
            DBG_LOG << "IDとして不正";
            break;
        case Step::IdAllZero:
            DBG_LOG << "IDがオール0";
            break;
        case Step::NoSecurityOk:
            DBG_LOG << "セキュリティなしID OK";
            break;
        case Step::SecurityRequired:
            DBG_LOG << "セキュリティ必須のため強制終了";
            break;
        default:
            DBG_LOG << "SEC(" << i << ")";
            if (t.step == Step::SecurityNotNumber) {
                DBG_LOG << "SECに空白あり";
                break;
            }
            DBG_LOG << "SEC:" << securityPos[i];
            DBG_LOG << (t.step == Step::SecurityMatch ? "セキュリティ一致" : "セキュリティ不一致");
            break;
        }
    }

    bool ret = false;
    // These values stand for a refused card; the other cases overwrite ret and cardAuth.
    int cardAuth = 3;
    int userID = 0;
    QString userName;
    switch (d.kind) {
    case MagCardTrack::Kind::Master:
        IFO_LOG << "磁気マスターカード";
        ret = true;
        cardAuth = 2;
        break;
    case MagCardTrack::Kind::DataEntry:
        IFO_LOG << "磁気データ入力カード";
        ret = true;
        cardAuth = 1;
        break;
    case MagCardTrack::Kind::Layout:
        ret = true;
        cardAuth = -1;
        userID = d.value;
        // A number without a user is still reported with ret true; its name becomes the number
        // padded to nine digits, 1234 giving 000001234.
        if (DBMaster::getUserByUserID(userID, &userName, nullptr, nullptr, nullptr)) {
            DBG_LOG << "Registered user";
        } else {
            DBG_LOG << "Unregistered user!!";
            userName = QStringLiteral("%1").arg(userID, 9, 10, QLatin1Char('0'));
        }
        break;
    case MagCardTrack::Kind::Refused:
        break;
    }

    DBG_LOG << "cardAuth:" << cardAuth;
    Q_EMIT cardTouch(ret, kMagCard, cardAuth, userID, userName);
}
