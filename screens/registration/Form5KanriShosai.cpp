/*
 * Runs the keypad page of one setting from loading to saving. The subclass constructor calls setUp
 * to load the setting and build the keypad; a save then takes the keypad's values, passes them to
 * the virtual saveItem and leaves the page only on success.
 */
#include "Form5KanriShosai.h"

#include "AdminDetailRules.h"
#include "BeepModule.h"
#include "Keypad.h"
#include "KeypadText.h"
#include "MyDebug.h"
#include "MyLabel.h"

Form5KanriShosai::Form5KanriShosai(QObject* parent, QString id, int page, int backPage)
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor.";
    itemId = id;
    bgImagePath = QStringLiteral("../Parts/設定系/マスター/背景_%1.png");
    pageCode = page;
    parentPageCode = backPage;
}

Form5KanriShosai::~Form5KanriShosai()
{
    DBG_LOG << "dest.";
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
    delete keypad;
    // The base destructor runs after this one and finds null, not a dangling pointer.
    keypad = nullptr;
}

void Form5KanriShosai::setUp()
{
    title = getTitle(itemId);
    loadData();
    // The key type must be final here, as the keypad is built from it.
    keyType = AdminDetailRules::keyTypeFor(title, keyType);
    keypad = new Keypad(this, 493, 81, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form5KanriShosai::clickMyLabel);
    updateScreenNew();
}

void Form5KanriShosai::trySaveAndMove()
{
    if (!keypad)
        return;
    if (!takeKeypadValues())
        return;
    // A refused or failed save stays on the page; the save says why.
    if (!saveItem())
        return;
    moveToBack();
}

void Form5KanriShosai::refuseEntry(const QString& message)
{
    BeepModule::playTouchNG();
    DBG_LOG << message;
    showError(message, QString());
}

bool Form5KanriShosai::saveItem()
{
    return saveData();
}
