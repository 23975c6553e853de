#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>
#include <QString>

// The rules of the second system settings page, its editor and the sound
// picker, apart from the screens: the entries per operating mode, which ones
// are greyed and where each opens, the test sound of a volume level, and the
// picker's grid and choice.
class System2Rules
{
public:
    using MenuItem = Form4Settei0MenuBase::MenuItem;

    // Basic and Cloud mode: fourteen entries; Velto mode has no 作業別時間集計
    // and 視覚障がい者対応 moves up into its place.
    static QList<MenuItem> itemsForBasic();
    static QList<MenuItem> itemsForVelto();
    static QList<MenuItem> itemsFor(int mode);
    static QString title(const QString& id);
    // The two multiple-kind entries are shown but never opened.
    static bool isEnabledItem(const QString& id);
    // The four sound entries (03 to 06) open the sound picker, not the editor.
    static bool opensSoundPicker(const QString& id);

    // What a level key of a volume editor tests.
    enum VolumeKind { NoVolume, BuzzerVolume, SpeakerVolume };
    static VolumeKind volumeKindOf(const QString& title);
    // The speaker test's file.
    static QString speakerTestFile();

    // The sound picker: 20 buttons of 139 x 41, four columns and five rows
    // in number order.
    static constexpr int SoundCount = 20;
    static constexpr int SoundW = 139;
    static constexpr int SoundH = 41;
    struct SoundButton {
        QString id; // the sound number as decimal text
        short x;
        short y;
    };
    static QList<SoundButton> soundButtons();
    // The sound number a touch id names, or -1 when it names none.
    static int soundOf(const QString& id);
    // Tapping the chosen sound again chooses none (-1), any other chooses it.
    static int toggledChoice(int current, int tapped);
};
