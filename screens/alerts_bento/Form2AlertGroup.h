#pragma once

#include "AlertListPage.h"

#include <QObject>
#include <QString>

class MyLabel;

// The group's alert list (page 22): the alerts of every member of one group,
// or of all employees for group code "-1", ten a page, newest first, with the
// employee's name; the page on screen can be printed. Back leads to the group
// choice while groups exist, else to the clock screen. Only reads the alerts.
class Form2AlertGroup : public QObject, public AlertListPage<Form2AlertGroup>
{
    Q_OBJECT
public:
    Form2AlertGroup(QObject* parent, QString groupCode);
    ~Form2AlertGroup() override;

    // Where the rows' name, date, icon and message stand.
    static const AlertListPainter::Columns Columns;

public Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id);

private:
    friend class AlertListTestAccess;
    friend class AlertListPage<Form2AlertGroup>;

    void loadGroupExists();
    void loadAlertList();

    void setBackground();
    void setBgImage();
    void setBgTableCaption();
    void setBgGroupName();
    void setBgBackButton();

    void moveToBack();
    void print();

    bool hasGroup = false;
    QString groupCode;
    QString groupName;
};
