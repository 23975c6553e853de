#pragma once

#include "Form4Settei0ShosaiBase2.h"
#include "PreviewSound.h"

#include <QList>
#include <QString>

// The chime sound picker: the second step of editing a chime entry, shown by
// the schedule editor as its own child. The named sounds as buttons; one is
// selected, heard on request and handed back with emmittedSave(number), or
// the picker is left with emmittedBack(). It never writes the store, and it
// ends only the preview it started, never a chime that rings.
//
// After either signal nothing of the picker runs: its owner may delete it
// inside the connected slot.
class Form4Settei7ChimeSound : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    Form4Settei7ChimeSound(QObject* parent, int sound);
    ~Form4Settei7ChimeSound() override;

    int getSelected() const { return values.value(0, -1); }
    // Shown again by its owner with a sound selected (after a refused store).
    void reopen(int sound);

protected:
    QString getTitle(QString id) override;
    void setBackground() override;
    void setBgBackButton() override;
    void setForeground() override;
    void playSound(int sound) override;

    void createSounds();
    void setSounds(QString selected);
    void setSound(QString id, int x, int y, bool selected);
    QString loadDataSoundName(int n);
    void updateScreenAndSound(int n);

protected Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id) override;

private:
    struct SoundItem {
        QString id;
        short x;
        short y;
    };
    QList<SoundItem> sounds;
    PreviewSound preview;
};
