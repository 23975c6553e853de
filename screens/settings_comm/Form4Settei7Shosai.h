#pragma once

#include "Form4Settei0ShosaiBase2.h"

// The chime and clock item editor (page 41): one entry of the chime and
// clock list on a keypad, loaded, checked and saved by the detail base; a
// saved date or time sets the terminal's clock and fails when it cannot.
class Form4Settei7Shosai : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form4Settei7Shosai(QObject* parent, QString key);
    ~Form4Settei7Shosai() override;

    // The entries it edits: "01" to "07".
    static bool opens(const QString& key);

protected:
    QString getTitle(QString key) override;
};
