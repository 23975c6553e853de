#pragma once

#include "LabelItemList.h"

#include <QObject>
#include <QString>

class FingerModule;
class MyLabel;

// Finger vein practice (page 20): every finger placed is captured as for an
// enrolment and the screen shows the capture's level, or that it failed. It
// stores nothing and identifies nobody. While a capture is under way the
// scheduler is held and "Back" is not taken.
class Form2FingerPractice : public QObject
{
    Q_OBJECT
public:
    Form2FingerPractice(QObject* parent, QString text);
    ~Form2FingerPractice() override;

    bool isActive() const { return active; }
    QString getMessage() const { return message; }

public Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id);
    void detectFinger(int ret, int status);
    void receaveData(int ret, char* data);

private:
    void updateScreen();
    void updateScreenNew();
    void setBackground();
    void setForeground();
    void setBgImage();
    void setBgBackButton();
    void setFgMessage(QString text);
    void moveToBack();
    void showResult(int level);

    MyLabel* myLabel = nullptr;
    FingerModule* finger = nullptr;
    LabelItemList item;
    bool active = false;
    QString message;
    // Captures asked for and not answered: only the latest one's answer
    // counts.
    int capturesOut = 0;
};
