#pragma once

#include "Form4Settei0ShosaiBase2.h"
#include "OwnSound.h"

// The sound picker (page 29) of the four sound entries of system settings 2:
// up to twenty sounds by name in a grid. Tapping a sound chooses it, tapping
// the chosen one again chooses none (the buzzer); the play key previews the
// choice, the enter key stores it. Every touch ends the picker's own preview,
// never a chime.
class Form4Settei2SystemSound : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form4Settei2SystemSound(QObject* parent, QString itemId);
    ~Form4Settei2SystemSound() override;

    // The sound chosen now, -1 for none.
    int getChoice() const { return values.value(0, -1); }

protected:
    QString getTitle(QString id) override;
    void loadData() override;
    void setBackground() override;
    void setForeground() override;
    void trySaveAndMove() override;
    void playSound(int sound) override;

    void createSounds();
    QString loadDataSoundName(int n);
    void setSound(QString id, int x, int y, bool selected);
    void setSounds(QString selectedId);
    void updateScreenAndSound(QString id);

protected Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id) override;

private:
    struct SoundButton {
        QString id;
        short x;
        short y;
    };
    SoundButton* sounds = nullptr;
    int soundCount = 0;
    OwnSound preview;
};
