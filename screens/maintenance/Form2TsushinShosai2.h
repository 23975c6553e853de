#pragma once

#include "LabelItemList.h"
#include "TsushinShosai2Rules.h"

#include <QObject>
#include <QString>

class Keypad;
class MyLabel;
class PageSwitchboard;
class QTimer;

// The cloud operations screen (page 14, Cloud and Velto mode): one operation
// against the attendance service, chosen by the communication menu's row:
// the connection check, the update receive, the send of the unsent stamps,
// of all stamps (behind the master mode code) or of a date range, and the
// forced time synchronisation. A running operation blinks until the
// service's result, which shows in the texts of the result table; a success
// is recorded as the row's last success. Its button and Back are taken only
// while no operation runs.
class Form2TsushinShosai2 : public QObject
{
    Q_OBJECT
public:
    using PageMode = int;

    static constexpr int TickMs = 1000;
    static constexpr int SyncPolls = 30;

    enum SyncState { SyncIdle = 0, SyncStarted = 1, SyncRefused = 2, SyncFinished = 3 };

    Form2TsushinShosai2(QObject* parent, QString key);
    ~Form2TsushinShosai2() override;

    // Tests shorten the period of the screens made afterwards; 0 restores TickMs.
    static void setTickMs(int ms);

    QString getTitle(QString key);
    PageMode pageMode() const { return mode; }
    bool isActive() const { return active; }
    bool isKeypadOpen() const;

public Q_SLOTS:
    void onTimeout();
    void clickMyLabel(MyLabel* label, QString id);
    void onfinishedGetServiceName(QString result);
    void onfinishedGetServiceName(int result);
    void onfinishedUpdateData(QString result);
    void onfinishedUpdateData(int result);
    void onFinishDakokuSending(QString result, int count);
    void onFinishDakokuSending(int result, int count);

private:
    void activate();
    void deactivate();
    void activateKeypad();
    void deactivateKeypad();

    void updateScreenNew();
    void updateScreenFade();
    void updateScreenBlink();
    void setBackground();
    void setBgImage();
    void setBgBackButton();
    void setBgKeypad();
    void setForeground();
    void setFgKeypadText();
    void startBlink();
    void showKeypad();

    void moveToBack();
    void tryMoveToNext(PageMode next);
    bool codeAccepted();
    bool periodAccepted(QString* start, QString* end);
    void startOperation(PageMode running);
    void checkServer();
    void updateData();
    void sendDakoku();
    void sendDakokuAll();
    void sendDakokuPart(QString start, QString end);
    void timeSync();
    void evaluateSync();
    void finishRequest(const QString& code, PageMode resultMode, bool reloads);
    void disconnectProxies();

    QString key;
    QString title;
    PageMode mode = TsushinShosai2Rules::NoOperation;
    bool active = true;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    QTimer* timer = nullptr;
    Keypad* keypad = nullptr;
    int blink = 0;
    int syncState = SyncIdle;
    int syncTicks = 0;
    QString syncResult;
    QString resultCode;
    int sentCount = 0;
    QString periodStart;
    QString periodEnd;
};
