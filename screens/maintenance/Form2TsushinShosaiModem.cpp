#include "Form2TsushinShosai.h"

#include "Form3Popup.h"
#include "HxRoot.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "PageSwitchboard.h"
#include "XSystem.h"

#include <QFile>
#include <QTimer>

// Form2TsushinShosai: the modem dial-in. An outside program answers the call
// and marks its transfer with two files: the lock file while it runs, the
// unlock file once it has finished.

int tsushinShosaiTickMs();

namespace
{

const QString kLockFile = QStringLiteral("/tmp/halvernx.lock");
const QString kUnlockFile = QStringLiteral("/tmp/halvernx.unlock");

bool exists(const QString& path)
{
    return QFile::exists(hxPath(path));
}

void removeLogged(const QString& path, const char* what)
{
    if (!exists(path))
        return;
    DBG_LOG << what << path;
    QFile::remove(hxPath(path));
}

} // namespace

// Run at every drawing of the background: the files decide the state.
void Form2TsushinShosai::evaluateModem()
{
    PageSwitchboard* b = board();
    if (exists(kLockFile)) {
        if (m_modemState != ModemCommunicating && b)
            b->stopClockModoriTimer();
        m_modemState = ModemCommunicating;
    } else if (exists(kUnlockFile)) {
        if (m_modemState != ModemFinished && b) {
            b->setClockModoriTimer();
            // The transfer may have changed the terminal's data.
            b->changeSettings();
        }
        m_modemState = ModemFinished;
    } else if (m_modemState != ModemWaiting) {
        if (m_modemState != ModemIdle) {
            XSystem::getInstance()->forceModemLine(false);
            if (b)
                b->setClockModoriTimer();
            XSystem::lockWebSerive();
        }
        m_modemState = ModemIdle;
    }
    static const char* const texts[] = {"", "通信待機中", "通信中", "通信完了"};
    statusText = QString::fromUtf8(texts[m_modemState]);
}

void Form2TsushinShosai::runModem()
{
    PageSwitchboard* b = board();
    switch (m_modemState) {
    case ModemIdle:
        m_modemState = ModemWaiting;
        updateScreenNew();
        timer->start(tsushinShosaiTickMs());
        XSystem::getInstance()->forceModemLine(true);
        if (b)
            b->stopClockModoriTimer();
        XSystem::unlockWebSerive();
        break;
    case ModemWaiting:
        m_modemState = ModemIdle;
        updateScreenNew();
        timer->stop();
        XSystem::getInstance()->forceModemLine(false);
        if (b)
            b->setClockModoriTimer();
        XSystem::lockWebSerive();
        break;
    case ModemCommunicating:
        leaveAfterForcedEnd = false;
        showYesNoModem();
        timer->stop();
        break;
    case ModemFinished:
        moveToClock();
        break;
    }
}

void Form2TsushinShosai::showYesNoModem()
{
    preparePopup();
    Form3Popup::showErrorYesNoLeftAdjust(QStringLiteral("通信を強制終了した場合、"),
        QStringLiteral("データが破損する可能性があります。"),
        QStringLiteral("本当に通信を強制終了しますか？"));
}

void Form2TsushinShosai::modemTrans()
{
    updateScreenNew();
}

void Form2TsushinShosai::endModemForced()
{
    removeLogged(kLockFile, "ロックファイル削除: ");
    removeLogged(kUnlockFile, "アンロックファイル削除: ");
    keypad->deactivate();
    timer->stop();
    XSystem::getInstance()->forceModemLine(false);
    XSystem::lockWebSerive();
    // The box stays up through the pause; its buttons are not taken meanwhile.
    pauseThen([this] {
        m_modemState = ModemIdle;
        active = true;
        updateScreenNew();
        if (PageSwitchboard* b = board())
            b->setClockModoriTimer();
        if (leaveAfterForcedEnd)
            moveToBack();
    });
}

// Leaving a dial-in screen hands the line back, unless a transfer runs:
// then the line and its lock stay as the transfer needs them.
void Form2TsushinShosai::releaseModemLine()
{
    if (exists(kLockFile))
        return;
    XSystem::getInstance()->forceModemLine(false);
    removeLogged(kUnlockFile, "アンロックファイル削除: ");
}
