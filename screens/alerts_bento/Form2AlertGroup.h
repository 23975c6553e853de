#pragma once

#include "DBAlert.h"
#include "LabelItemList.h"

#include <QList>
#include <QObject>
#include <QString>

class MyLabel;

// The group's alert list (page 22): the alerts of every member of one group,
// or of all employees for group code "-1", ten a page, newest first, with the
// employee's name; the page on screen can be printed. Back leads to the group
// choice while groups exist, else to the clock screen. Only reads the alerts.
class Form2AlertGroup : public QObject
{
    Q_OBJECT
public:
    Form2AlertGroup(QObject* parent, QString groupCode);
    ~Form2AlertGroup() override;

public Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id);

private:
    friend class AlertListTestAccess;
    friend struct AlertListFlow;

    void loadGroupExists();
    void loadSettings();
    void loadAlertList();

    void setBackground();
    void setBgImage();
    void setBgTableCaption();
    void setBgActionButton();
    void setBgGroupName();
    void setBgBackButton();
    void setForeground();
    void setFgAlert();
    void updateScreenNew();
    void updateScreen();
    void updateScreenPopup();

    void tryUpdatePage(QString id);
    void moveToBack();
    void showError(QString message);
    void showYesNo(QString message);
    void tryPrint();
    void print();

    bool active = true;
    LabelItemList item;
    MyLabel* myLabel = nullptr;
    bool printAllowed = false;
    bool hasGroup = false;
    QString groupCode;
    QString groupName;
    QList<DBAlert::AlertItem> alertList;
    int alertLength = 0;
    int pageMax = 0;
    int pageCurrent = 0;
};
