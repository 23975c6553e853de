#pragma once

#include "Form4Settei0MenuBase.h"
#include "TsusinRules.h"

class QTimer;

// The communication settings list (page 36): the wired and wireless
// addresses, DHCP and the name server (Cloud and Velto modes), the proxy or
// the telephone line switching, greyed by what the stored choices leave
// meaningful, with the live addresses DHCP assigned. It redraws itself every
// RefreshMs so those values follow the network; the stored choices are read
// once, since every return from an editor builds a new list.
class Form4Settei6Tsusin : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    static constexpr int RefreshMs = 5000;

    Form4Settei6Tsusin(QObject* parent, MenuMode mode);
    ~Form4Settei6Tsusin() override;

    static QString GetTitle(QString id);
    TsusinRules::Flags getFlags() const { return flags; }

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void setItems(QString selectedId) override;
    void setForeground() override;

    void createItemsForCloud();
    void createItemsForBasic();
    void loadDns();
    void loadDataWifi();
    void loadDataKaisen();
    void loadDataProxy();
    bool isEnabledItem(QString id);
    QString getValue(QString id);
    void setItem(QString id, QString caption, int x, int y, bool selected, bool enabled);
    void setItem(MenuItem entry, bool selected, bool enabled);
    void moveToWifi(QString id);
    void moveToProxy(QString id);

protected Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id) override;
    void timeout() override;

private:
    void appendEntries(bool cloudOrVelto);

    TsusinRules::Stored stored;
    TsusinRules::Flags flags;
    QTimer* refreshTimer = nullptr;
};
