/*
 * Shows a grid of named sounds and stores the one chosen for a settings entry. The choice lives in
 * values[0], with -1 for none; a tap changes it and redraws the screen, and drawing reads it back
 * through getChoice. The grid is drawn unselected as background and the chosen button is drawn
 * again as foreground. Previews run through the page's own player, which is stopped by the next
 * touch that carries an id.
 */
#include "Form4Settei2SystemSound.h"

#include "BeepModule.h"
#include "DBSetting.h"
#include "Form4Settei2System2.h"
#include "ItemPainter.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "System2Rules.h"

#include <QDebug>

#define SS_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

namespace
{

const QString kSelected = QStringLiteral("../Parts/設定系/システム2/帯選択.png");

} // namespace

Form4Settei2SystemSound::Form4Settei2SystemSound(QObject* parent, QString id)
    : Form4Settei0ShosaiBase2(parent)
{
    SS_LOG << "ctor.";
    itemId = id;
    title = getTitle(itemId);
    bgImagePath = QStringLiteral("../Parts/設定系/システム2/背景_%1.png");
    pageCode = 29;
    parentPageCode = 27;
    // The grid must exist before updateScreenNew draws it.
    createSounds();
    loadData();
    keypad = new Keypad(this, 493, 81, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei2SystemSound::clickMyLabel);
    updateScreenNew();
    // Nothing of the picker's own plays yet: a chime ringing now rings on.
}

Form4Settei2SystemSound::~Form4Settei2SystemSound()
{
    SS_LOG << "dest.";
    // The array is owned by this page and was made with new[], so it needs delete[].
    delete[] sounds;
    sounds = nullptr;
    soundCount = 0;
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

QString Form4Settei2SystemSound::getTitle(QString id)
{
    return Form4Settei2System2::GetTitle(id);
}

void Form4Settei2SystemSound::createSounds()
{
    const QList<System2Rules::SoundButton> grid = System2Rules::soundButtons();
    soundCount = grid.size();
    sounds = new SoundButton[soundCount];
    for (int i = 0; i < soundCount; ++i)
        sounds[i] = {grid.at(i).id, grid.at(i).x, grid.at(i).y};
}

void Form4Settei2SystemSound::loadData()
{
    // The key type is looked up by title; setForeground marks a choice only when it is 音源.
    loadDataManual(title, &keyType);
    loadDataValue();
}

QString Form4Settei2SystemSound::loadDataSoundName(int n)
{
    // Stays empty when the lookup writes nothing, and setSound then leaves that place in the grid
    // blank.
    QString name;
    DBSetting::getSoundName(n, &name);
    return name;
}

void Form4Settei2SystemSound::setSound(QString id, int x, int y, bool selected)
{
    const QString name = loadDataSoundName(id.toInt());
    if (name.isEmpty())
        return;
    ItemPainter(myLabel, &item)
        .button(active ? id : QString(), x, y, System2Rules::SoundW, System2Rules::SoundH, name,
            x + 20, y + 10, 16, 0, selected ? ItemPainter::White : ItemPainter::Black,
            selected ? kSelected : QString());
}

// An empty id draws each button unselected; a given id draws only the matching one as selected.
void Form4Settei2SystemSound::setSounds(QString selectedId)
{
    for (int i = 0; i < soundCount; ++i) {
        if (selectedId.isEmpty())
            setSound(sounds[i].id, sounds[i].x, sounds[i].y, false);
        else if (sounds[i].id == selectedId)
            setSound(sounds[i].id, sounds[i].x, sounds[i].y, true);
    }
}

void Form4Settei2SystemSound::setBackground()
{
    setBgImage();
    setBgBackButton();
    if (keypad)
        keypad->setBackground();
    setSounds(QString());
}

void Form4Settei2SystemSound::setForeground()
{
    // Ids are compared as text, so choice 4 marks the button whose id is "4".
    if (keyType == QStringLiteral("音源") && getChoice() != -1)
        setSounds(QString::number(getChoice()));
}

void Form4Settei2SystemSound::updateScreenAndSound(QString id)
{
    // Ids that belong to no sound give a negative number and change nothing.
    const int tapped = System2Rules::soundOf(id);
    if (tapped < 0)
        return;
    // An entry without a stored value starts as "none", so that values[0] exists before it is
    // written.
    if (values.isEmpty())
        values.append(-1);
    // With 3 chosen, tapping 3 again gives -1 and tapping 5 gives 5.
    values[0] = System2Rules::toggledChoice(values.at(0), tapped);
    updateScreen();
}

void Form4Settei2SystemSound::playSound(int sound)
{
    QString path;
    DBSetting::getSoundPath(sound, &path);
    SS_LOG << "path:" << path;
    preview.play(path, SoundModule::DistBoth);
}

void Form4Settei2SystemSound::trySaveAndMove()
{
    // The choice is already in values through the taps, so nothing is taken from the keypad here,
    // unlike in the other editors.
    if (!saveData())
        return;
    IFO_LOG << "saved";
    moveToBack();
}

void Form4Settei2SystemSound::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "id: " << id;
    if (!label)
        return;
    // Comes before the keys are told apart, so leaving, saving and choosing all end a running
    // preview; the play key then starts it afresh.
    if (!id.isEmpty())
        preview.stop();
    if (active) {
        if (id == QLatin1String("_BG_Back")) {
            BeepModule::playTouchOK();
            moveToBack();
            return;
        }
        if (id == QLatin1String("Snd_Enter")) {
            trySaveAndMove();
            return;
        }
        if (id == QLatin1String("Snd_Sound")) {
            trySound();
            return;
        }
    }
    if (id == QLatin1String("Pop_Err")) {
        activate();
        updateScreenNew();
        return;
    }
    if (active && !id.isEmpty())
        updateScreenAndSound(id);
}
