#pragma once

#include "LabelItemList.h"

#include <QObject>
#include <QString>

class MyLabel;
class QTimer;

// The server connection check (page 11): "Check" asks the attendance service
// of the operating mode whether the terminal reaches it (Cloud: the
// service-name request; Velto: request 9) and shows the answer in four lines;
// a blinking "通信中" runs meanwhile, when "Back" and "Check" are not taken.
// Basic mode has no service to ask: "Check" does nothing there.
class Form2CenterKakunin : public QObject
{
    Q_OBJECT
public:
    static constexpr int BlinkMs = 1000;

    explicit Form2CenterKakunin(QObject* parent);
    ~Form2CenterKakunin() override;

    // The blink period of the screens made afterwards (tests shorten it); 0
    // restores BlinkMs.
    static void setBlinkMs(int ms);

    void disp(QString line1, QString line2, QString line3, QString line4);
    void setKeypadValue(QString text);
    void setResultValue(QString line2, QString line3, QString line4);
    void startBlink();

    bool isActive() const { return active; }

public Q_SLOTS:
    void onTimeout();
    void clickMyLabel(MyLabel* obj, QString id);
    void recieveCB(QString result);
    void recieveCB(int result);

private:
    void showResult(const QString& code);

    bool active = true;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    QTimer* blinkTimer = nullptr;
    int blinkCount = 0;
};
