/*
 * Prepares the editor for the single setting whose id it is given. The id becomes the title
 * through the list's own lookup, so list and editor use the same name, and the data is loaded
 * before the keypad is built from keyType and values.
 */
#include "Form6Mainte4DemoShosai.h"

#include "Form6Mainte4DemoMenu.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"

Form6Mainte4DemoShosai::Form6Mainte4DemoShosai(QObject* parent, QString id)
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor.";
    itemId = id;
    title = getTitle(id);
    bgImagePath = QStringLiteral("../Parts/設定系/メンテナンス/背景_%1.png");
    pageCode = 61;
    parentPageCode = 60;
    loadData();
    keypad = new Keypad(this, 493, 81, keyType, values, false);
    connect(myLabel, &MyLabel::clicked, this, &Form6Mainte4DemoShosai::clickMyLabel);
    updateScreenNew();
}

Form6Mainte4DemoShosai::~Form6Mainte4DemoShosai()
{
    DBG_LOG << "dest.";
    // Cuts the label's connections to this page first, so no click reaches it once the keypad is
    // gone.
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
    delete keypad;
    keypad = nullptr;
}

QString Form6Mainte4DemoShosai::getTitle(QString id)
{
    return Form6Mainte4DemoMenu::GetTitle(id);
}
