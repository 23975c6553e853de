#pragma once

#include "Form4Settei0ShosaiBase2.h"

// The communication settings editor (page 37): one entry of the list on a
// keypad, saved by the detail base. A saved telephone line setting takes
// effect on the relay at once; any other saved entry restarts the network
// from the stored settings. A set-up that reports a failure is only logged:
// the list shows the network as it comes.
class Form4Settei6Shosai : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form4Settei6Shosai(QObject* parent, QString itemId);
    ~Form4Settei6Shosai() override;

    // Ids the editor opens for: every entry but the Wi-Fi and proxy screens'.
    static bool opens(const QString& itemId);

protected:
    QString getTitle(QString itemId) override;
    void applySettings() override;

private:
    bool isTelephoneLine() const;
};
