#pragma once

#include "FirmUpdateRules.h"
#include "LabelItemList.h"

#include <QObject>
#include <QString>

class MyLabel;
class PageSwitchboard;
class QTimer;

// The firmware update (page 16, Cloud and Velto mode): asks the service for
// its newest firmware, downloads a newer one with its progress, puts the
// image in place only once it matches the size and MD5 digest the service
// announced, and hands it to the updater, whose start is awaited: a start
// that fails is shown. Back is refused while a step runs, and returns to the
// clock once the updater has the image; the terminal's web server, stopped
// for the download, is restarted at every end that hands over no image.
class Form2FirmUpdate : public QObject
{
    Q_OBJECT
public:
    using PageMode = FirmUpdateRules::PageMode;

    // The redraw period while a step runs.
    static constexpr int RedrawMs = 3000;
    // The bound of the web server's stop.
    static constexpr int WebServerStopMs = 30000;
    // The longest the updater's start is awaited.
    static constexpr int UpdaterStartMs = 30000;

    explicit Form2FirmUpdate(QObject* parent);
    ~Form2FirmUpdate() override;

    // Tests shorten the redraw period of the screens made afterwards; 0
    // restores RedrawMs.
    static void setRedrawMs(int ms);
    // Tests shorten the updater's start bound; 0 restores UpdaterStartMs.
    static void setUpdaterStartMs(int ms);

    PageMode pageMode() const { return mode; }
    bool isHandedOver() const { return handedOver; }

public Q_SLOTS:
    void onTimeout();
    void clickMyLabel(MyLabel* label, QString id);
    void slotCheckNeedUpdate(QString resultCode, QString version, int size, QString md5hash);
    void slotCheckNeedUpdate(int resultCode, QString version, int size, QString md5hash);
    void slotDownloadFirmware(QString resultCode);
    void slotDownloadFirmware(int resultCode);
    void slotDownloadProgress(int recieved, int total);

private:
    void updateScreenNew();
    void setBackground();
    void setBgImage();
    void setBgBackButton();
    void setBgKeypad();
    void setFgKeypadText();
    void moveToBack();
    void tryMoveToNext(PageMode next);
    void startBlink();
    void checkNeedUpdate();
    void downloadFirmware();
    void installImage(bool cloudReply);
    void startUpdater();
    void endWithoutUpdater(PageMode page);
    static void dropCaches();
    PageSwitchboard* board() const;

    PageMode mode = FirmUpdateRules::PageStart;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    QTimer* timer = nullptr;
    bool handedOver = false;
    int blink = 0;
    int percent = 0;
    QString version;
    QString resultCode;
    int size = 0;
    QString md5hash;
};
