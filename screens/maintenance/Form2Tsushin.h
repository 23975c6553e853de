#pragma once

#include "TsushinMenuPage.h"

// The communication menu (page 12): the exchanges the operating mode offers,
// each with its last success. A row's bar selects it and shows its
// explanation; its value box opens the exchange's detail screen (page 13 in
// Basic mode, 14 in Cloud and Velto mode). Back returns to the clock screen.
class Form2Tsushin : public TsushinMenuPage
{
    Q_OBJECT
public:
    explicit Form2Tsushin(QObject* parent);

    // The title of an id over all three modes' rows; the detail screens turn
    // their key back with it.
    static QString GetTitle(QString id);
    // The last success of the id's title, 0 when none.
    uint getValue(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    uint rowValue(const QString& id) override { return getValue(id); }
    void setFgReportImage() override;
    bool hasRunButton(const QString& id) override;
};
