#pragma once

#include "LabelItemList.h"

#include <QObject>
#include <QString>

class MyLabel;

// The card check (page 10): tests the contactless reader. Each card the
// reader reports sounds one OK beep and is shown: its kind highlighted
// (FeliCa, TypeA 4 or 7 bytes), its identifier cut to its length, and the
// reader's version. Back returns to the clock screen.
class Form2CardKakunin : public QObject
{
    Q_OBJECT
public:
    explicit Form2CardKakunin(QObject* parent);
    ~Form2CardKakunin() override;

    void disp(QString type, QString id, QString len);

public Q_SLOTS:
    void onCardTouchRaw(QString id, QString type, QString len);
    void clickMyLabel(MyLabel* obj, QString id);

private:
    QString readerVersion();

    MyLabel* myLabel = nullptr;
    LabelItemList item;
};
