#pragma once

#include "LabelItemList.h"

#include <QDate>
#include <QObject>
#include <QString>

class MyLabel;

// The daily inquiry calendar (pages 4 and 7): a month of six weeks on which
// the user steps through the months and taps the day whose daily inquiry he
// wants; the day goes on to the group choice.
class Form2Hibetsu1Date : public QObject
{
    Q_OBJECT
public:
    explicit Form2Hibetsu1Date(QObject* parent);
    ~Form2Hibetsu1Date() override;

public Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id);

private:
    void loadSetting();
    void setBackground();
    void setBgImage();
    void setBgLRButton();
    void setBgBackButton();
    void setForeground();
    void setFgYearMonth();
    void setFgCalender();
    void setDay(short column, short row, QDate date, QString image, bool tappable, int grey);
    void setRedDay(short column, short row, QDate date);
    void setYellowDay(short column, short row, QDate date);
    void setToday(short column, short row, QDate date);
    void setWhiteDay(short column, short row, QDate date);
    void setPinkDay(short column, short row, QDate date);
    void setGrayDay(short column, short row, QDate date);
    void updateScreenNew();
    void updateScreen();
    void moveToBack();
    void moveToGroup(QString date);

    LabelItemList item;
    MyLabel* myLabel = nullptr;
    int pastDays = 0;
    int monthOffset = 0;
};
