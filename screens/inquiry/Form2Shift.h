#pragma once

#include "LabelItemList.h"

#include <QDate>
#include <QMap>
#include <QObject>
#include <QString>

class MyLabel;

// The shift calendar (page 9): six weeks of the employee's planned work
// categories. In Velto mode the employee's shifts are fetched first, under
// the connecting panel.
class Form2Shift : public QObject
{
    Q_OBJECT
public:
    Form2Shift(QObject* parent, QString userID);
    ~Form2Shift() override;

public Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id);
    void onFinishedGetHalvernShift(int resultCode);

private:
    void loadShifts();
    void updateScreenNew();
    void setBackground();
    void setBgImage();
    void setBgTitle();
    void setBgUser();
    void setBgBackButton();
    void setFgCalender();
    void setDay(short column, short row, QDate date, QString name, bool hasShift);
    void showError(QString a, QString b, QString c);
    void moveToBack();
    void text(const QString& t, int x, int y, int px, int margin, int r, int g, int b);

    bool active = true;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    QString userID;
    QString userName;
    QMap<QDate, QString> shifts;
};
