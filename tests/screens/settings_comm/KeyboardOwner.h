/*
 * Passes touches to the keyboard and turns the keyboard's requests back into drawing. A click on
 * the label arrives in clickMyLabel, which offers it as a layer change first and as a key second;
 * the keyboard answers through its Owner callbacks, which note the request and redraw the
 * foreground or the whole screen. The constructor must open the keyboard before its first redraw,
 * because both drawing methods read the keyboard's state.
 */
#pragma once

// A detail screen that owns the full keyboard and nothing else, as the proxy
// and Wi-Fi screens own it: its background is the shown layer, its
// foreground the entry line; "Full_Cancel" and Enter are recorded.

#include "Form4Settei0ShosaiBase2.h"
#include "FullKeyboard.h"
#include "MyLabel.h"

#include <QStringList>

class KeyboardOwner : public Form4Settei0ShosaiBase2, public FullKeyboard::Owner
{
public:
    KeyboardOwner(QObject* parent, const QString& value, int maxLength, bool secret)
        : Form4Settei0ShosaiBase2(parent)
        , keyboard(this, myLabel, &item)
    {
        title = QStringLiteral("プロキシ設定");
        bgImagePath = QStringLiteral("../Parts/設定系/ネットワーク/背景_%1.png");
        pageCode = 39;
        parentPageCode = 36;
        keyboard.open(value, maxLength, secret);
        connect(myLabel, &MyLabel::clicked, this, &KeyboardOwner::clickMyLabel);
        updateScreenNew();
    }

    QString getTitle(QString) override { return title; }
    void setBackground() override
    {
        setBgImage();
        setBgBackButton();
        keyboard.setBgLayer(FullKeyboard::OriginX, FullKeyboard::OriginY);
    }
    void setForeground() override
    {
        keyboard.setFgValue(FullKeyboard::OriginX, FullKeyboard::OriginY, keyboard.typedText());
    }
    void keyboardPartialRedraw() override
    {
        redraws << QStringLiteral("partial");
        updateScreen();
    }
    void keyboardFullRedraw() override
    {
        redraws << QStringLiteral("full");
        updateScreenNew();
    }
    void trySave() override { saved << keyboard.typedText(); }

    void clickMyLabel(MyLabel* obj, QString id) override
    {
        // Clicks are dropped while the screen is inactive.
        if (!obj || !active)
            return;
        // Cancel also starts with "Full", so it is caught before the keyboard could take it for a
        // key. Other ids without that prefix are ignored unless they name a layer.
        if (id == QLatin1String("Full_Cancel"))
            cancelled = true;
        else if (!keyboard.clickLayer(id) && id.startsWith(QLatin1String("Full")))
            keyboard.clickKey(id);
    }

    FullKeyboard keyboard;
    QStringList redraws;
    QStringList saved;
    bool cancelled = false;
};
