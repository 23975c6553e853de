#include "ICCardModule.h"

#include "BacklightHook.h"
#include "BeepModule.h"
#include "CardMessage.h"
#include "CommandRunner.h"
#include "DBMaster.h"
#include "DBSetting.h"
#include "Heartbeat.h"
#include "HxRoot.h"
#include "LocalSocketIpcServer.h"
#include "MyDebug.h"
#include "SoundModule.h"

namespace
{

const QString kNgSoundName = QStringLiteral("カード読取NG音");
const QString kStatusFile = QStringLiteral("/tmp/iccard.status");
constexpr int kCatWaitMs = 30000;

} // namespace

LocalSocketIpcServer* ICCardModule::serverSocket = nullptr;

ICCardModule::ICCardModule(QObject* parent)
    : QObject(parent)
{
    if (!serverSocket) {
        serverSocket
            = new LocalSocketIpcServer(QString::fromLatin1(CardMessage::IcSocketPath), this);
        connect(serverSocket, &LocalSocketIpcServer::messageReceived, this,
            &ICCardModule::messageReceived);
    }
}

ICCardModule::~ICCardModule()
{
    // The server goes with its owner; a later module may open a new one.
    if (serverSocket && serverSocket->parent() == this)
        serverSocket = nullptr;
}

ICCardModule* ICCardModule::getInstance()
{
    static ICCardModule instance;
    return &instance;
}

void ICCardModule::messageReceived(QString message)
{
    // Any message means someone is at the terminal, well-formed or not.
    BacklightHook::wake();

    CardMessage::IcCardFields card;
    QString why;
    if (!CardMessage::readIcCard(message, &card, &why)) {
        // Neither event: a broken message must not feed a registration screen
        // either. The text is not logged, it may hold a card number.
        ERR_LOG << "ICCared Message Error:" << why;
        return;
    }

    Q_EMIT cardTouchRaw(card.id, card.type, card.len);

    if (card.type.isEmpty() || card.len.isEmpty() || card.id.isEmpty()) {
        ERR_LOG << "ICCared Message Error:" << card.type << card.len
                << CardMessage::maskedNumber(card.id);
        return;
    }

    const QString id = card.id.toUpper();
    int userID = 0;
    QString userName;
    int cardAuth = -1;

    DBMaster::getCardAuthByCardID(id, &cardAuth);
    if (cardAuth == -1 || cardAuth == 0)
        cardAuth = 0;

    const bool ret = DBMaster::getUserByCardID(id, &userID, &userName, nullptr, nullptr);
    DBG_LOG << (ret ? "登録ユーザ!!" : "未登録ユーザ!!");

    Q_EMIT cardTouch(ret, id, cardAuth, userID, userName);
}

bool ICCardModule::playTouchSound(QString name)
{
    const bool ng = (name == kNgSoundName);
    auto fallback = [ng] {
        if (ng)
            BeepModule::playBuzzerNG();
        else
            BeepModule::playBuzzerOK();
    };

    int value = 0;
    if (!DBSetting::getCachedSetting(name, &value)) {
        ERR_LOG << name << "設定が見つからないのでブザー" << false;
        fallback();
        return false;
    }
    if (value < 0) {
        DBG_LOG << name << (ng ? "NGブザー" : "OKブザー") << value;
        fallback();
        return true;
    }
    if (value > 19) {
        DBG_LOG << name << "設定なし:" << value;
        return true;
    }
    DBG_LOG << name << "サウンド" << value;
    QString path;
    if (!DBSetting::getSoundPath(value, &path) || path.isEmpty()) {
        DBG_LOG << name << "サウンドが見つからないのでブザー";
        fallback();
        return false;
    }
    DBG_LOG << name << "サウンド鳴動:" << path;
    if (SoundModule::play(path, SoundModule::DistInternal) < 0) {
        // A chime is playing or the player did not start: one short beep
        // instead, whatever the sound was for.
        BeepModule::playBuzzerOK();
        return false;
    }
    return true;
}

bool ICCardModule::playOKSound()
{
    return playTouchSound(QStringLiteral("カード読取OK音"));
}

bool ICCardModule::playNGSound()
{
    return playTouchSound(kNgSoundName);
}

bool ICCardModule::playShukkinSound()
{
    return playTouchSound(QStringLiteral("出勤音"));
}

bool ICCardModule::playTaikinSound()
{
    return playTouchSound(QStringLiteral("退勤音"));
}

QString ICCardModule::getVersion()
{
    // The path goes to cat as its own argument; the wait is bounded, and
    // longer than the watchdog's period, which is told not to count it.
    CommandResult r;
    {
        HeartbeatPass pass;
        r = CommandRunner::run(QStringLiteral("cat"), {hxPath(kStatusFile)}, kCatWaitMs);
    }
    if (!r.ok()) {
        ERR_LOG << "非接触カードリーダが未接続";
        return QStringLiteral("未接続");
    }
    return QString::fromLocal8Bit(r.out).remove(QLatin1Char('\n'));
}
