#pragma once

#include "CommandRunner.h"
#include "LabelItemList.h"
#include "TsushinShosaiRules.h"

#include <QObject>
#include <QString>
#include <functional>

class BoundedProgram;
class Keypad;
class MyLabel;
class PageSwitchboard;
class QTimer;

// The USB exchange screen (page 13): one operation chosen by the title of the
// menu row that opened it. The USB transfers, backup and restore ask their
// code (or a master card), confirm, run their program off the main thread
// with dots running meanwhile and end with a box (a program that outlives its
// bound is reported failed and left to finish; no other transfer starts until
// it has ended); "時刻同期" forces a time
// synchronisation and follows its result files; "モデム着信" forces the
// telephone line to the modem and follows a dial-in transfer through its
// lock files. Back returns to the menu that opened the screen.
class Form2TsushinShosai : public QObject
{
    Q_OBJECT
public:
    // The screen's one period: the running dots, the result polls, the pauses.
    static constexpr int TickMs = 1000;
    // The longest the screen waits for a transfer program: past it the
    // transfer counts as failed and the program is left to finish.
    static constexpr int ProgramBoundMs = 10 * 60 * 1000;
    // Result polls of a time synchronisation before it times out.
    static constexpr int SyncPolls = 30;

    enum ModemState { ModemIdle = 0, ModemWaiting = 1, ModemCommunicating = 2, ModemFinished = 3 };
    enum SyncState { SyncIdle = 0, SyncRunning = 1, SyncStartFailed = 2, SyncFinished = 3 };

    Form2TsushinShosai(QObject* parent, QString key);
    ~Form2TsushinShosai() override;

    // Tests shorten the period and the bound of the screens made afterwards;
    // 0 restores the constant.
    static void setTickMs(int ms);
    static void setProgramBoundMs(int ms);

    QString getTitle(QString key);
    QString title() const { return m_title; }
    bool isActive() const { return active; }
    bool isKeypadOpen() const;
    int modemState() const { return m_modemState; }
    int syncState() const { return m_syncState; }

public Q_SLOTS:
    void onFinishWork(CommandResult result);
    void onTimeout();
    void onCardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName);
    void clickMyLabel(MyLabel* label, QString id);

private:
    // Drawing.
    void setBackground();
    void setBgImage();
    void setBgBackButton();
    void setBgKeypad();
    void setForeground();
    void setFgKeypadText();
    void setFgResult();
    void updateScreenNew();
    void updateScreenFade();
    void updateScreenBlink();
    void startBlink();
    void preparePopup();
    void backToScreen();

    // The USB operations.
    void showKeypad();
    bool refuseBesideRunningProgram();
    void showErrorUsbmem();
    void tryWork();
    bool codeMatches();
    void showYesNoUsb();
    void work();
    void startOperation();
    void showFinUsbWrite(int count);
    void showFinUsbRead(int mask);
    void showFinUsbError(QString text);
    void showFinInfo(QString text, QString line3);
    void saveTimestamp();

    // The time synchronisation.
    void startTimeSync();
    void timeSync();
    void evaluateSync();
    void endTimeSync();

    // The modem dial-in.
    void evaluateModem();
    void runModem();
    void showYesNoModem();
    void modemTrans();
    void endModemForced();
    void releaseModemLine();

    // A pause of one period with the screen taking no touches.
    void pauseThen(std::function<void()> next);

    void moveToBack();
    void moveToClock();
    PageSwitchboard* board() const;

    QString key;
    QString m_title;
    TsushinShosaiRules::Operation op = TsushinShosaiRules::NoOperation;
    bool active = true;
    bool pausing = false;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    Keypad* keypad = nullptr;
    QTimer* timer = nullptr;
    BoundedProgram* program = nullptr;
    int blinkCount = 0;
    QString statusText;
    int stampCount = 0;
    int port = 80;
    int m_modemState = ModemIdle;
    bool leaveAfterForcedEnd = false;
    int m_syncState = SyncIdle;
    int pollCount = 0;
    QString syncResult;
};
