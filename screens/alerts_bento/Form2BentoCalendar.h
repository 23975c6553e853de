#pragma once

#include "LabelItemList.h"

#include <QObject>
#include <QString>

class MyLabel;

// The month calendar of the lunch-box ordering screen: today and the next
// "弁当受付日数" days can be picked, in the current month or the next. The
// ordering screen makes it at first use and keeps it; a pick emits selected
// with the day as "yyyyMMdd", Back emits backed. Either ends its turn: it
// takes no touch again until it is drawn anew, because the ordering screen
// sees the same touches.
class Form2BentoCalendar : public QObject
{
    Q_OBJECT
public:
    explicit Form2BentoCalendar(QObject* parent);
    ~Form2BentoCalendar() override;

    void updateScreenNew();
    bool isActive() const { return active; }
    int monthOffset() const { return offset; }

Q_SIGNALS:
    void backed();
    void selected(QString yyyyMMdd);

private Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id);

private:
    void loadSetting();
    void setBackground();
    void setForeground();
    void setBgImage();
    void setBgLRButton();
    void setBgBackButton();
    void setFgYearMonth();
    void setFgCalender();
    void setDay(short column, short row, QDate day, QString image, bool pickable, int grey);

    MyLabel* myLabel = nullptr;
    LabelItemList item;
    bool active = false;
    int span = 1;
    int offset = 0;
};
