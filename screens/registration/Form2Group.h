#pragma once

#include "LabelItemList.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class MyLabel;

// The group choice (page 17): the master data's groups as buttons in front of
// the screens that work on one group's employees. The opening screen names
// its purpose by a page key ("NitibetuKinmu", "CardReg", "FingerReg",
// "AlertGroup"); a pick opens the key's page with the group code, "All" with
// "-1" (every employee). Drawn once; the switchboard deletes it on the move.
class Form2Group : public QObject
{
    Q_OBJECT
public:
    Form2Group(QObject* parent, QString key, QString param);
    ~Form2Group() override;

    static int GetPageID(QString key);
    static QString GetTitle(QString key);

public Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id);
    void moveTo(int page);
    void moveTo(int page, QString groupCode);

private:
    void moveToBack();
    void updateScreenNew();
    void setBackground();
    void setBgImage();
    void setBgTitle();
    void setBgBackButton();
    void setItems();
    void setItem(QString id, QString text, int x, int y, int w, int h);
    void setFgMessage(QString text);
    void setFgFingerCount();
    void loadListGroup();

    MyLabel* myLabel = nullptr;
    LabelItemList item;
    QString title;
    int pageID = 0;
    QString param;
    QString key;
    QList<QStringList> groups;
};
