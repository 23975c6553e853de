#pragma once

#include "TsushinMenuPage.h"

// The maintenance menu (page 15, Cloud and Velto mode): the USB memory
// exchanges, each with its last success. A row's bar selects it and shows its
// explanation; its value box opens the USB exchange screen (page 13). Back
// returns to the clock screen.
class Form2Maintenance : public TsushinMenuPage
{
    Q_OBJECT
public:
    explicit Form2Maintenance(QObject* parent);

    static QString GetTitle(QString id);
    uint getValue(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    uint rowValue(const QString& id) override { return getValue(id); }
};
