/*
 * Shows the named sounds as buttons and reports the chosen one to the owner by signal. The choice
 * lives in values[0], with -1 for none; touches change it and setForeground() draws it over the
 * plain buttons of setBackground(). Leaving or confirming deactivates the picker before it emits,
 * so an error box must be answered before it takes touches again.
 */
#include "Form4Settei7ChimeSound.h"

#include "BeepModule.h"
#include "ChimeRules.h"
#include "DBSetting.h"
#include "ItemPainter.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"

Form4Settei7ChimeSound::Form4Settei7ChimeSound(QObject* parent, int sound)
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor." << sound;
    title = QStringLiteral("チャイム音の設定");
    bgImagePath = QStringLiteral("../Parts/設定系/チャイム/背景_チャイムの時刻2.png");
    keyType = QStringLiteral("音源");
    createSounds();
    // One element, the selected sound or -1. It is set before the keypad is built, which receives
    // the list.
    values = {sound};
    keypad = new Keypad(this, 493, 81, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei7ChimeSound::clickMyLabel);
    // Nothing is stopped here: what plays now (a chime ringing) is not ours.
    updateScreenNew();
}

Form4Settei7ChimeSound::~Form4Settei7ChimeSound()
{
    DBG_LOG << "dest.";
    delete keypad;
    keypad = nullptr;
}

void Form4Settei7ChimeSound::reopen(int sound)
{
    // The whole list is replaced, so a choice left from the previous showing cannot survive.
    values = {sound};
    updateScreenNew();
}

QString Form4Settei7ChimeSound::getTitle(QString)
{
    return QString();
}

void Form4Settei7ChimeSound::createSounds()
{
    sounds.clear();
    for (int n = 0; n < ChimeRules::Sounds; ++n)
        sounds.append(
            {ChimeRules::soundId(n), short(ChimeRules::soundX(n)), short(ChimeRules::soundY(n))});
}

QString Form4Settei7ChimeSound::loadDataSoundName(int n)
{
    QString name;
    DBSetting::getSoundName(n, &name);
    return name;
}

// ---------------------------------------------------------------- drawing

void Form4Settei7ChimeSound::setBackground()
{
    // A fixed picture: the pattern has no place for a title.
    ItemPainter(myLabel, &item).area(QString(), 0, 0, 800, 480, bgImagePath);
    setBgBackButton();
    if (keypad)
        keypad->setBackground();
    setSounds(QString());
}

void Form4Settei7ChimeSound::setBgBackButton()
{
    // Not drawn at all while inactive.
    if (!active)
        return;
    ItemPainter(myLabel, &item)
        .area(QStringLiteral("Snd_Back"), 680, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/戻る.png"));
}

void Form4Settei7ChimeSound::setForeground()
{
    const int n = values.value(0, -1);
    if (n != -1)
        setSounds(QString::number(n));
}

void Form4Settei7ChimeSound::setSounds(QString selected)
{
    // With an empty argument each sound is drawn unselected. With "3" only the button whose id
    // equals soundId(3) is drawn again, in white on the selection picture.
    for (int n = 0; n < sounds.size(); ++n) {
        const SoundItem& s = sounds.at(n);
        if (selected.isEmpty())
            setSound(s.id, s.x, s.y, false);
        else if (s.id == ChimeRules::soundId(selected.toInt()))
            setSound(s.id, s.x, s.y, true);
    }
}

void Form4Settei7ChimeSound::setSound(QString id, int x, int y, bool selected)
{
    const QString name = loadDataSoundName(ChimeRules::soundOf(id));
    // An unnamed sound has no button.
    if (name.isEmpty())
        return;
    // While inactive the button keeps its look but has an empty id.
    ItemPainter(myLabel, &item)
        .button(active ? id : QString(), x, y, 139, 41, name, x + 20, y + 10, 16, 0,
            selected ? ItemPainter::White : ItemPainter::Black,
            selected ? QStringLiteral("../Parts/設定系/チャイム/帯選択.png") : QString());
}

// ---------------------------------------------------------------- touches

void Form4Settei7ChimeSound::playSound(int sound)
{
    QString path;
    DBSetting::getSoundPath(sound, &path);
    preview.play(path, SoundModule::DistBoth);
}

void Form4Settei7ChimeSound::updateScreenAndSound(int n)
{
    // A second touch on the selected sound clears it: with 5 selected, touching 5 gives -1, and
    // "Snd_Enter" then reports that no sound is set.
    values[0] = n == values.value(0, -1) ? -1 : n;
    updateScreen();
}

void Form4Settei7ChimeSound::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "[Sound] Active:" << active << "id:" << QStringLiteral("\"%1\"").arg(id);
    if (!obj)
        return;
    if (active && id.startsWith(QLatin1String("Snd"))) {
        // Choosing, leaving or hearing again ends the preview heard so far.
        preview.stop();
        if (id == QLatin1String("Snd_Sound")) {
            trySound();
        } else if (id == QLatin1String("Snd_Back")) {
            // Deactivation comes before the signal and the return straight after it, because the
            // owner's slot deletes this object. The save path below keeps the same order.
            deactivate();
            Q_EMIT emmittedBack();
            return;
        } else if (id == QLatin1String("Snd_Enter")) {
            const int n = values.value(0, -1);
            if (n >= 0) {
                deactivate();
                Q_EMIT emmittedSave(n);
                return;
            }
            BeepModule::playTouchNG();
            showError(QStringLiteral("音源が設定されていません"), QString());
        } else {
            // The name is looked up again here, so an id that maps to an unnamed sound changes
            // nothing.
            const int n = ChimeRules::soundOf(id);
            // Only the buttons of named sounds are there to touch.
            if (n >= 0 && !loadDataSoundName(n).isEmpty())
                updateScreenAndSound(n);
        }
        return;
    }
    // Tested outside the active check: after "Snd_Enter" the picker is inactive, and when the
    // owner reports a refused store this answer makes the picker usable again with its choice
    // kept.
    if (id == QLatin1String("Pop_Err")) {
        activate();
        updateScreenNew();
    }
}
