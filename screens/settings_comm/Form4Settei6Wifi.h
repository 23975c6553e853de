#pragma once

#include "Form4Settei0ShosaiBase2.h"
#include "FullKeyboard.h"

#include <QString>
#include <QStringList>

// The Wi-Fi settings (page 38): the SSID typed on the full keyboard or
// picked from a scan, the passphrase, the security kind, and a one-shot
// antenna check. The network is down while the screen is open: it is taken
// down once the screen is drawn and set up again from the stored settings
// when the screen goes, whatever deletes it. Each long program (the network
// stop, the scan, the antenna check, the set-up) runs under the heartbeat
// pass.
//
// Every choice is stored at once, the security kind too; after a failed
// store the screen shows what the profile holds once the error box has been
// read. The passphrase never reaches the log, nor do the keys typed.
class Form4Settei6Wifi : public Form4Settei0ShosaiBase2, public FullKeyboard::Owner
{
    Q_OBJECT
public:
    Form4Settei6Wifi(QObject* parent, QString itemId);
    ~Form4Settei6Wifi() override;

    int getScreenMode() const;
    QString getSsid() const { return ssid; }
    QString getSecurity() const { return security; }
    int getAntennaLevel() const { return antennaLevel; }
    int getPageOffset() const { return pageOffset; }
    QStringList getSsidList() const { return ssidList; }
    const FullKeyboard& getKeyboard() const { return keyboard; }

protected:
    QString getTitle(QString itemId) override;
    void loadData() override;
    void setBackground() override;
    void setForeground() override;
    void applySettings() override;
    virtual void loadDataWifi();

    void trySave() override;
    void clickSsid(QString id);
    void updateScreenAndSsidSelect(int row);
    void updateScreenAndSsidPrev();
    void updateScreenAndSsidNext();
    void updateCheckAp();
    void updateScreenSsidSearch();
    void updateScreenSsid();
    void updateScreenPassword();
    void setBgWifiButton();
    void setBgWifiData();
    void setBgKeypadSsid(int x, int y);
    void setFgWifi();
    void setFgSsid();

    void keyboardPartialRedraw() override;
    void keyboardFullRedraw() override;

protected Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id) override;

private:
    void chooseSecurity(const QString& chosen);
    // Stores the shown security kind; false when the profile does not hold it.
    bool storeSecurity();
    void failStore();
    void showStored();
    void openKeyboard(const QString& value, int maxLength, bool isSsid);

    QString ssid;
    QString password;
    QString security;
    bool editingSsid = true;
    QStringList ssidList;
    int pageOffset = 0;
    int antennaLevel = 0;
    bool listShown = false;
    bool keyboardShown = false;
    FullKeyboard keyboard;
    bool reloadAfterBox = false;
};
