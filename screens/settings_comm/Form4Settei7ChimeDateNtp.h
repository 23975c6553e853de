#pragma once

#include "Form4Settei0MenuBase.h"

// The chime and clock settings list (page 40): the weekly chime schedule,
// the chime output and its relay-contact time, the terminal's date and time
// (shown live) and the NTP time synchronisation. The contact time is offered
// only with the chime on the relay contact, the NTP server and its time only
// with NTP in use; both choices are read once, since every editor returns
// to a new list.
class Form4Settei7ChimeDateNtp : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    Form4Settei7ChimeDateNtp(QObject* parent, MenuMode mode);
    ~Form4Settei7ChimeDateNtp() override;

    static QString GetTitle(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    QString loadValue(QString name) override;
    void setItems(QString selectedId) override;

    bool isEnabledItem(QString id);
    void moveToChimeSound(QString id);

protected Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id) override;

private:
    bool ntpUse = false;
    bool chimeContact = false;
};
