#pragma once

#include "Form4Settei0ShosaiBase2.h"
#include "OwnSound.h"

// The editor of one entry of system settings 2 (page 28). A volume is one of
// four levels; tapping a level sounds it as the setting will (a buzzer beep
// at its volume, or the speaker's test file at its mixer value), and a save
// applies the stored volumes at once. The other entries take their keypad.
//
// The editor mutes the touch beeps for its whole life and sounds its own, so
// that the level keys are heard only as their test.
class Form4Settei2Shosai : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form4Settei2Shosai(QObject* parent, QString itemId);
    ~Form4Settei2Shosai() override;

protected:
    QString getTitle(QString id) override;
    void trySaveAndMove() override;
    void applySettings() override;
    void playTestSound(int level);

protected Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id) override;

private:
    void touchBeep();
    void refuseEntry(const QString& message) override;

    OwnSound testSound;
};
