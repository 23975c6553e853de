#pragma once

#include "AlertListPage.h"

#include <QObject>
#include <QString>

class MyLabel;

// One employee's alert list (page 21), opened after the employee identified
// on the clock screen: ten alerts a page, newest first; the whole list can be
// printed. Back leads to the clock screen. Only reads the alerts.
class Form2AlertKojin : public QObject, public AlertListPage<Form2AlertKojin>
{
    Q_OBJECT
public:
    Form2AlertKojin(QObject* parent, QString userID);
    ~Form2AlertKojin() override;

    // Where the rows' date, icon and message stand; no name column.
    static const AlertListPainter::Columns Columns;

public Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id);

private:
    friend class AlertListTestAccess;
    friend class AlertListPage<Form2AlertKojin>;

    void loadAlertList();

    void setBackground();
    void setBgImage();
    void setBgTableCaption();
    void setBgUserName();
    void setBgBackButton();

    void moveToBack();
    void print();

    QString userID;
    QString userName;
};
