/*
 * Edits one entry of a settings menu and lets a volume be heard before it is stored. The buzzer is
 * muted while the page lives, so each beep of its own has to lift the mute and set it again. Taps
 * arrive in clickMyLabel, which sounds the touch beep and then saves, leaves or plays a test. A
 * test may change the live volume, so leaving without saving applies the stored settings again.
 */
#include "Form4Settei2Shosai.h"

#include "BeepModule.h"
#include "Form4Settei2System2.h"
#include "Keypad.h"
#include "KeypadText.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "SoundModule.h"
#include "System2Rules.h"

#include <QDebug>

#define S2_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

namespace
{

// The last character is the level, 0 to 3, which clickMyLabel cuts out of the id.
bool isLevelKey(const QString& id)
{
    return id == QLatin1String("Sel4_0") || id == QLatin1String("Sel4_1")
        || id == QLatin1String("Sel4_2") || id == QLatin1String("Sel4_3");
}

} // namespace

Form4Settei2Shosai::Form4Settei2Shosai(QObject* parent, QString id)
    : Form4Settei0ShosaiBase2(parent)
{
    S2_LOG << "ctor.";
    itemId = id;
    title = getTitle(itemId);
    bgImagePath = QStringLiteral("../Parts/設定系/システム2/背景_%1.png");
    pageCode = 28;
    parentPageCode = 27;
    loadData();
    keypad = new Keypad(this, 493, 81, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei2Shosai::clickMyLabel);
    updateScreenNew();
    BeepModule::setMute(true);
}

Form4Settei2Shosai::~Form4Settei2Shosai()
{
    S2_LOG << "dest.";
    // The mute belongs to BeepModule, not to this page, so it must be lifted here or later pages
    // would stay silent.
    BeepModule::setMute(false);
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

QString Form4Settei2Shosai::getTitle(QString id)
{
    return Form4Settei2System2::GetTitle(id);
}

void Form4Settei2Shosai::touchBeep()
{
    BeepModule::setMute(false);
    BeepModule::playTouchOK();
    BeepModule::setMute(true);
}

void Form4Settei2Shosai::refuseEntry(const QString& message)
{
    // The page mutes the buzzer for its own sound test; a refusal is still heard.
    BeepModule::setMute(false);
    BeepModule::playTouchNG();
    BeepModule::setMute(true);
    showError(message, QString());
}

void Form4Settei2Shosai::playTestSound(int level)
{
    // The kind is found by the entry's title, not by its id.
    switch (System2Rules::volumeKindOf(title)) {
    case System2Rules::BuzzerVolume:
        BeepModule::playOK(BeepModule::volumeOfLevel(level));
        return;
    case System2Rules::SpeakerVolume:
        // The running test is stopped before the volume changes, so a second tap does not alter
        // the sound of the first.
        testSound.stop();
        SoundModule::applySystemVolume(level);
        testSound.playForce(System2Rules::speakerTestFile(), SoundModule::DistInternal);
        return;
    case System2Rules::NoVolume:
        return;
    }
}

void Form4Settei2Shosai::applySettings()
{
    Form4Settei0ShosaiBase2::applySettings();
    switch (System2Rules::volumeKindOf(title)) {
    case System2Rules::BuzzerVolume:
        BeepModule::setSystemVolume();
        break;
    case System2Rules::SpeakerVolume:
        SoundModule::setSystemVolume();
        break;
    case System2Rules::NoVolume:
        break;
    }
    // Only the editor's own test: a chime that rings meanwhile rings on.
    testSound.stop();
}

void Form4Settei2Shosai::trySaveAndMove()
{
    if (!takeKeypadValues())
        return;
    if (!saveData())
        return;
    // Reached only after a successful save; on a refusal or a failed save a running test plays on.
    testSound.stop();
    moveToBack();
}

void Form4Settei2Shosai::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "Active: " << (active ? "true" : "false") << " id: " << id;
    if (!label)
        return;
    // A level key gets no touch beep, since it would mix with the test sound.
    if (!isLevelKey(id))
        touchBeep();
    if (active) {
        if (id == QLatin1String("_BG_Back") || id == QLatin1String("Cancel")) {
            // The stored volumes again, undoing a test.
            applySettings();
            moveToBack();
            return;
        }
        if (id == QLatin1String("Enter")) {
            trySaveAndMove();
            return;
        }
    }
    // Stands outside the test for active because this touch is what activates the page again.
    if (id == QLatin1String("Pop_Err")) {
        activate();
        updateScreenNew();
        return;
    }
    if (active && isLevelKey(id)) {
        // "Sel4_2" gives level 2; "Sel4_0" gives 0 and plays nothing.
        const int level = id.right(1).toInt();
        if (level > 0)
            playTestSound(level);
    }
}
