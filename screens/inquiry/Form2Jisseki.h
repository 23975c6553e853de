#pragma once

#include "JissekiTable.h"
#include "LabelItemList.h"

#include <QObject>
#include <QString>

class MyLabel;

// The results screen (page 2): the table the attendance service prepared for
// the employee, drawn and printed as stored. In Velto mode the employee's
// table is fetched first, under the connecting panel.
class Form2Jisseki : public QObject
{
    Q_OBJECT
public:
    Form2Jisseki(QObject* parent, QString userID);
    ~Form2Jisseki() override;

public Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id);
    void onFinishedGetHalvernShoukai(int resultCode);

private:
    void loadSettings();
    void loadJisseki();
    void updateScreenNew();
    void setBackground();
    void setBgImage();
    void setBgTitle();
    void setBgUser();
    void setBgBackButton();
    void setBgDateTitle();
    void setBgTableTitle();
    void setBgBottomMessage();
    void setBgTableItems();
    void setBgKojinItems();
    void tryPrint();
    void print();
    void showYesNo(QString text);
    void showError(QString a, QString b, QString c);
    void moveToBack();
    void text(const JissekiTable::Text& t);

    bool active = true;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    bool enabledPrint = false;
    QString userID;
    QString userName;
    JissekiTable table;
};
