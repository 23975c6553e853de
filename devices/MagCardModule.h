#pragma once

#include "MagCardTrack.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

class LocalSocketIpcServer;

// The application's end of the magnetic card reader. The reader service
// connects to /tmp/magcard.uds once per swipe and writes one "<magcard>"
// message (core/CardMessage.h) with the track's characters, non-digits as
// blanks. Each swipe is announced as the raw reader event, then checked:
// a failed check character, a length of 0 or above 69, or a message that
// CardMessage::readMagCard refuses (larger than 4 KB, a DTD, an id that is
// not a track) is refused with an error line and the card NG sound (at most
// one a second) and gives no identification. The message is read as far as
// it is readable XML: a message cut short still counts for what it holds.
// Otherwise the track is the master card or the data-entry card when it holds
// their number anywhere, else the employee number cut out by the first of
// three configured layouts that accepts it; the outcome is the identification
// event of ICCardModule with cardID "magcard" (cardAuth 2 master, 1 data
// entry, -1 an employee number, 3 with ret false when no layout accepts).
class MagCardModule : public QObject
{
    Q_OBJECT
public:
    // Longest track text the reader can deliver.
    static constexpr int MaxTrackLength = 69;
    // The NG sound for refused swipes sounds at most once in this time.
    static constexpr qint64 NgSoundIntervalMs = 1000;
    static constexpr int DefaultMasterCardNumber = 437261548;
    static constexpr int DefaultDataEntryCardNumber = 537261548;

    explicit MagCardModule(QObject* parent = nullptr);
    ~MagCardModule() override;

    // The process-wide instance; the first call starts the socket server and
    // loads the layouts.
    static MagCardModule* getInstance();

    // Reloads the three layouts and the two card numbers from the settings
    // and lifts the NG sound's limit; takes effect for the next swipe.
    void flushSetting();

    // Blanks become "0" in place; true when the text then is one or more
    // decimal digits and nothing else.
    static bool intValiant(QString* text);

Q_SIGNALS:
    void cardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName);
    void cardTouchRaw(QString id, QString type, QString len);

private Q_SLOTS:
    void messageReceived(QString message);

private:
    friend class CardModuleTestAccess;

    static void playRateLimitedNG();
    static MagLayout layout(int i);

    static LocalSocketIpcServer* serverSocket;
    // Layout i's positions and security numbers; all -1 when any of its
    // settings is missing.
    static qint16 startPos[MagCardTrack::LayoutCount];
    static qint16 endPos[MagCardTrack::LayoutCount];
    static qint16 securityPos[MagCardTrack::LayoutCount];
    static qint16 security1[MagCardTrack::LayoutCount];
    static qint16 security2[MagCardTrack::LayoutCount];
    // Some complete layout has a security code: then a layout without one is
    // not enough.
    static bool hasSecurity;
    // The monotonic moment (HxClock) after which the next NG sound may sound.
    static qint64 errDatetime;
    static int masterCardNumber;
    static int dataEntryCardNumber;
};
