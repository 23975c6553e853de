#pragma once

#include "DBAlert.h"
#include "LabelItemList.h"

#include <QList>
#include <QObject>
#include <QString>

class MyLabel;

// One employee's alert list (page 21), opened after the employee identified
// on the clock screen: ten alerts a page, newest first; the whole list can be
// printed. Back leads to the clock screen. Only reads the alerts.
class Form2AlertKojin : public QObject
{
    Q_OBJECT
public:
    Form2AlertKojin(QObject* parent, QString userID);
    ~Form2AlertKojin() override;

public Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id);

private:
    friend class AlertListTestAccess;
    friend struct AlertListFlow;

    void loadSettings();
    void loadAlertList();

    void setBackground();
    void setBgImage();
    void setBgTableCaption();
    void setBgActionButton();
    void setBgUserName();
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
    QString userID;
    QString userName;
    QList<DBAlert::AlertItem> alertList;
    int alertLength = 0;
    int pageMax = 0;
    int pageCurrent = 0;
};
