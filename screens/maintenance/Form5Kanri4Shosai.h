#pragma once

#include "Form4Settei0ShosaiBase2.h"

#include <QString>

// The self-diagnosis test page (page 53): one of the eight hardware tests
// of the self-diagnosis menu, chosen by the menu entry's id. The display
// test shows the colour screens and blinks the backlight; the sound test
// plays both outputs and the buzzer; the device, printer and kernel-log
// tests show what is there; the network test pings an address five times;
// the input and output and the telephone tests switch their lines. Leaving
// the page mid-way through the display test switches the backlight on. Every
// outside program runs bounded with the watchdog told to wait; the pauses
// are timers, the page taking no touches meanwhile.
class Form5Kanri4Shosai : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    // The pause of the display sequence and between ping rounds.
    static constexpr int PauseMs = 1000;
    // The bound of dmesg and of each other program the tests run.
    static constexpr int KernelLogWaitMs = 30000;
    static constexpr int PingWaitMs = 5000;
    static constexpr int QuickWaitMs = 5000;
    static constexpr int PingRounds = 5;

    Form5Kanri4Shosai(QObject* parent, QString key);
    ~Form5Kanri4Shosai() override;

    // Tests shorten the pause and the kernel log's bound; 0 restores them.
    static void setPauseMs(int ms);
    static void setKernelLogWaitMs(int ms);

    QString pingResult() const { return pingText; }

public Q_SLOTS:
    void onTouchMagCard(QString id, QString type, QString len);
    void trigerEvent(int val);

protected:
    QString getTitle(QString key) override;
    void loadData() override;
    void setBackground() override;
    void setForeground() override;
    void tryPing() override;
    virtual void playPing(QString address);
    virtual void loadDataAddr();

protected Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id) override;

private:
    void tryRunCommand(QString id);
    void runCommand_Display(QString id);
    void runCommand_Sound(QString id);
    void runCommand_Printer(QString id);
    void runCommand_GPIO(QString id);
    void runCommand_Telephone(QString id);
    void showImage(QString path);
    void displayStep(int step);
    void pingRound(QString address, int round);
    void setFgInfo_Device();
    void setFgInfo_Printer();
    void setFgInfo_GPIO();
    void setFgInfo_Others();
    void setFgLine(const QString& text, int y);
    // The page drawn without touch ids while a sequence runs.
    void drawInactive();

    // From Start until the display test has switched the backlight on again.
    bool displayTestRunning = false;
    bool swipeSeen = false;
    QString modeText;
    QString pingText;
    bool output1 = false;
    bool output2 = false;
};
