#pragma once

#include "Form4Settei0MenuBase.h"

// The maintenance menu (page 15, Cloud and Velto mode): the USB memory
// exchanges, each with its last success. A row's bar selects it and shows its
// explanation; its value box opens the USB exchange screen (page 13). Back
// returns to the clock screen.
class Form2Maintenance : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    explicit Form2Maintenance(QObject* parent);
    ~Form2Maintenance() override;

    static QString GetTitle(QString id);
    uint getValue(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void setItems(QString selectedId) override;
    void setBgBackButton() override;
    void moveToBack() override;

    void setItem(Form4Settei0MenuBase::MenuItem entry, bool selected, bool enabled);
    void setItem(QString id, QString title, int x, int y, bool selected, bool enabled);
};
