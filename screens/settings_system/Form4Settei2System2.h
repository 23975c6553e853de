#pragma once

#include "Form4Settei0MenuBase.h"

// System settings 2 (page 27): the three volumes, the four card and stamp
// sounds, the backlight time, the double-stamp windows and further options.
// A volume or option opens the editor (page 28), a sound the sound picker
// (page 29); the two multiple-kind entries are greyed in every mode.
class Form4Settei2System2 : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    Form4Settei2System2(QObject* parent, Form4Settei0MenuBase::MenuMode mode);
    ~Form4Settei2System2() override;

    static QString GetTitle(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void createItemsForBasic();
    void createItemsForVelto();
    bool isEnabledItem(QString id);
    void setItems(QString selectedId) override;
    void moveToSystemSound(QString id);

protected Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id) override;
};
