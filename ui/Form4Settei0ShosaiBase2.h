#pragma once

#include "LabelItemList.h"
#include "PageSwitchboard.h"

#include <QList>
#include <QObject>
#include <QString>

class Keypad;
class MyLabel;

// The base of every settings detail screen: the setting's background picture,
// the back button, the keypad with the setting's value, the save flow with its
// length and range checks, the delete flow, the network checks (ping, name
// server), the wireless firmware update and the sound test, and the return to
// the list screen.
//
// A subclass's constructor sets itemId, title (getTitle), bgImagePath and the
// page codes, calls loadData(), creates the keypad from keyType and values,
// connects MyLabel::clicked to clickMyLabel and calls updateScreenNew().
//
// Values are read and written by key type: a time band is the two rows
// title(開始) and title(終了), a date the rows title1 to title3, an address the
// rows title0 to title3, any other one row. A value of several rows is written
// in one transaction, all rows or none; a row that is missing is a failure.
class Form4Settei0ShosaiBase2 : public QObject
{
    Q_OBJECT
public:
    explicit Form4Settei0ShosaiBase2(QObject* parent);
    ~Form4Settei0ShosaiBase2() override;

    // How the program ends for the wireless firmware update; tests put their
    // own in. The default ends the event loop with the given status, and main
    // leaves as it does on a stop request.
    using ExitFunction = void (*)(int status);
    static void setExitFunction(ExitFunction f);

    // Bounds of the network checks' program runs, well inside the freeze
    // watchdog's period.
    static constexpr int PingWaitMs = 5000;
    static constexpr int LookupWaitMs = 10000;
    // Pause after each ping try, taken on a timer so the event loop runs:
    // a second on the terminal; tests shorten it.
    static constexpr int DefaultPingPauseMs = 1000;
    static void setPingPauseMs(int ms);
    static int pingPauseMs();
    // Bound of each clock program (date, hwclock).
    static constexpr int ClockWaitMs = 10000;

    QString getResultText() const { return resultText; }
    bool isActive() const { return active; }
    // True while a network check runs; the screen takes no touch meanwhile.
    bool isChecking() const { return checking; }
    QList<int> getValuesForTest() const { return values; }
    Keypad* getKeypad() const { return keypad; }

protected:
    bool active = true;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    Keypad* keypad = nullptr;
    QString itemId;
    QString title;
    QString bgImagePath;
    int pageCode = 0;
    int parentPageCode = 0;
    QString keyType;
    QList<int> values;
    int min = 0;
    int max = 0;
    QString resultText;
    bool checking = false;

    virtual void activate();
    virtual void deactivate();
    virtual QString getTitle(QString itemId) = 0;
    virtual void loadData();
    virtual bool saveData();
    virtual bool deleteData();
    virtual void setBackground();
    virtual void setBgBackButton();
    virtual void setForeground();
    virtual void moveToBack();
    virtual void trySaveAndMove();
    virtual void applySettings();
    virtual void tryDeleteAndMove();
    virtual void tryPing();
    virtual void tryNslookup();
    virtual void trySound();
    virtual void playSound(int sound);
    virtual void tryWifiFwUpdate();

    void updateScreen();
    void updateScreenNew();
    void updateScreenFade();
    void setBgImage();
    void setFgResult(QString text);
    void showYesNo(QString msg, QString msg2, bool del);
    void showError(QString msg, QString msg2);
    void showErrorBrown(QString msg, QString msg2);
    void showInfo(QString msg, QString msg2);
    void moveToMain();

    // Values by key type.
    void loadDataManual(QString title, QString* keyType);
    void loadDataValueAll(QString name, int* value, int* min, int* max);
    void loadDataValue(QString name, int* value);
    void loadDataHHMM2();
    void loadDataYYYYMMDD();
    void loadDataHHMM();
    void loadDataAddr();
    void loadDataValue();
    bool saveDataValue(QString name, int value);
    bool saveDataValue(QString name, int value, int index);
    bool saveDataHHMM2();
    bool saveDataYYYYMMDD();
    bool saveDataHHMM();
    bool saveDataAddr();
    bool saveDataValue();
    bool deleteDataAddr();
    bool isOutOfRange();
    // Takes the keypad's values into `values`; a short entry or one outside
    // the setting's range is refused through refuseEntry and answers false.
    bool takeKeypadValues();
    // A refused entry sounds NG and shows why.
    virtual void refuseEntry(const QString& message);
    void stopTimerEvent();
    void startTimerEvent();

    // Network checks and the firmware update.
    void playPing(QString address);
    void playNslookup(QString address);
    void checkWifiFW();

    PageSwitchboard* switchboard() const
    {
        return PageSwitchboard::switchboardOf(const_cast<Form4Settei0ShosaiBase2*>(this));
    }

public Q_SLOTS:
    virtual void onBack();
    virtual void onSave(int num);

Q_SIGNALS:
    void emmittedBack();
    void emmittedSave(int num);

protected Q_SLOTS:
    virtual void clickMyLabel(MyLabel* obj, QString id);

private:
    // Several rows of one value, written together and read back.
    bool saveRows(const QList<QPair<QString, int>>& rows);
    // Runs the clock programs around a disarmed scheduler; false when the
    // system clock was not set. A real-time clock left unwritten is logged.
    bool setSystemClock(const QStringList& dateArgs);
    // Writes a clock setting's rows, then sets the clock; when the system
    // clock could not be set the rows are put back, so they never outlive a
    // failure.
    bool saveClockRows(const QList<QPair<QString, int>>& rows, const QStringList& dateArgs);
    // The typed address, or empty (after an error beep) when it is not one.
    QString typedAddress();
    void pingStep(QString address, int tryNo, bool failed);
    bool isSecretKind() const;

    static ExitFunction exitFunction;
    static int pingPause;
};
