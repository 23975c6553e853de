#pragma once

#include "ChimeRules.h"
#include "Form4Settei0ShosaiBase2.h"

#include <QList>
#include <QString>

class Form4Settei7ChimeSound;

// The chime schedule editor (page 42): eight tabs ("毎日" and Sunday to
// Saturday) of 20 entries, each a time and a sound. An entry is selected,
// its time typed on the keypad and its sound picked on the sound picker (a
// child screen); the pair is then stored in one transaction and the chime
// module re-armed. A tab is sorted by time and written whole; an entry is
// deleted after a confirmation, which re-arms the chime module too.
//
// Entries show the times their rows hold, also when a sound's file is
// missing, so a sort writes every time back as it was read.
class Form4Settei7ChimeTime : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    struct DayOfWeek {
        QString name;
        short x;
        short y;
    };
    struct TimeItem {
        QString id;
        int time;
        int sound;
        short x;
        short y;
    };

    Form4Settei7ChimeTime(QObject* parent, QString key);
    ~Form4Settei7ChimeTime() override;

    QString getSelectedWeek() const { return selectedWeek; }
    QString getSelectedID() const { return selectedID; }
    int getSelectedSound() const { return selectedSound; }
    QList<ChimeRules::Entry> getEntries() const;
    Form4Settei7ChimeSound* getSoundForm() const { return soundForm; }

public Q_SLOTS:
    void onBack() override;
    void onSave(int num) override;

protected:
    void activate() override;
    void deactivate() override;
    QString getTitle(QString key) override;
    void loadData() override;
    bool saveData() override;
    bool deleteData() override;
    void setBackground() override;
    void setBgBackButton() override;
    void setForeground() override;

    void createDayOfWeeks();
    void createTimes();
    void loadDataChimeTimes();
    void clearInvalidData();
    QString getTimeText(int minutes);
    void setDayOfWeek(const DayOfWeek& tab, bool selected);
    void setTime(const TimeItem& entry, bool selected);

    void updateScreenAndSelect(QString id);
    void updateScreenAndChange(QString name);
    void updateScreenAndKeypad();
    void updateScreenAndBack();
    void trySaveAndMoveSound();
    void moveToSound();
    void trySort();
    void tryDeleteRequest();
    void tryDelete();

protected Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id) override;

private:
    int selectedSlot() const { return selectedID.toInt(); }
    void closeSoundForm();

    DayOfWeek dayOfWeeks[8];
    TimeItem timeItems[ChimeRules::Slots];
    QString selectedWeek;
    QString selectedID;
    int selectedTime = -1;
    int selectedSound = -1;
    Form4Settei7ChimeSound* soundForm = nullptr;
    // The keypad is over the list: its "Cancel" and "Enter" are ours.
    bool keypadShown = false;
};
