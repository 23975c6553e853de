#pragma once

#include <QObject>
#include <QString>

class LocalSocketIpcServer;

// The application's end of the contactless card reader. The NFC reader
// service connects to /tmp/iccard.uds once per card and writes one "<iccard>"
// message (core/CardMessage.h). Each message is announced twice: first as the
// raw reader event cardTouchRaw (what the reader sent, for the registration
// and reader test screens), then, after the card has been looked up in the
// master data, as the identification event cardTouch, which the magnetic card
// and finger vein modules emit with the same meaning:
//
//   cardTouch(ret, cardID, cardAuth, userID, userName)
//     ret      true when what was presented was identified
//     cardID   the card number (upper case), "magcard" or "finger"
//     cardAuth 2 master card, 1 data-entry card, 3 a magnetic card no layout
//              accepts, any other value an ordinary identification
//
// A message is read as far as it is readable XML: one cut short, or followed
// by a second, counts for what its readable part holds. A message that
// CardMessage::readIcCard refuses (larger than CardMessage::MaxMessageBytes,
// a DTD, an id that is not hexadecimal) gives an error line and no event at
// all; one lacking its type, len or id gives only the raw event. Both events
// are direct calls made while the message is handled. Log lines show a card
// number's last four characters only.
//
// Also the touch sounds chosen by the settings, and the reader's version.
class ICCardModule : public QObject
{
    Q_OBJECT
public:
    explicit ICCardModule(QObject* parent = nullptr);
    ~ICCardModule() override;

    // The process-wide instance; the first call starts the socket server.
    static ICCardModule* getInstance();

    // The touch sound configured under the setting `name` (a sound number 0
    // to 19, -1 for the buzzer, 20 or more for silence). False when the
    // module fell back to a buzzer because the setting, the sound or the
    // player failed.
    static bool playTouchSound(QString name);
    static bool playOKSound();
    static bool playNGSound();
    static bool playShukkinSound();
    static bool playTaikinSound();

    // The reader's type and firmware version as the NFC service wrote them to
    // /tmp/iccard.status ("01-0102"), or "未接続" when it has not.
    static QString getVersion();

Q_SIGNALS:
    void cardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName);
    void cardTouchRaw(QString id, QString type, QString len);

private Q_SLOTS:
    void messageReceived(QString message);

private:
    friend class CardModuleTestAccess;
    // The server on /tmp/iccard.uds, created by the first construction; a
    // second module never opens a second one.
    static LocalSocketIpcServer* serverSocket;
};
