#pragma once

#include "LabelItemList.h"

#include <QList>
#include <QObject>
#include <QString>

class Keypad;
class KeypadCodeError;
class MyLabel;

// The terminal's main menu, a pop-up over the clock screen: a grid of up to
// twelve functions by operating mode, enabled by the settings, and the
// administrator login ("管理") by password on its keypad or by master card.
// The moves go through the switchboard that owns the menu (its parent).
//
// The controller connects the card modules' identification event to
// onCardTouch; the menu takes no finger vein input.
class Form3PopMenu : public QObject
{
    Q_OBJECT
public:
    struct MenuItem {
        QString id;
        QString title;
        short x;
        short y;
        short w;
        short h;
    };

    // Administrator mode of the open menu; the next menu opened without
    // masterMode starts outside it.
    static bool IsMasterMode;

    // Whether the finger vein module is usable; the controller installs the
    // module's own test. Without one, the sensor's ready marker decides.
    using FingerActive = bool (*)();
    static void setFingerActive(FingerActive probe);

    // How long a wrong password's error text stays before the keypad clears.
    static constexpr int ErrorShowMs = 500;

    Form3PopMenu(QObject* parent, bool masterMode);
    ~Form3PopMenu() override;

    // State for the controller and tests.
    bool isMenuActive() const { return menuActive; }
    bool isOwnScreen() const { return ownScreen; }
    bool isShowingError() const;
    Keypad* getKeypad() const { return keypad; }
    const QList<MenuItem>& getItems() const { return items; }

public Q_SLOTS:
    // The identification event of the card modules.
    void onCardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName);

private Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id);
    void readyVellum();

private:
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    bool menuActive = true;
    bool ownScreen = false;
    int readyState = 1;
    QString selectedID;
    int adminPassword = -1;
    bool swKojinKinmu = false, swKojinDakoku = false, swKojinJisseki = false;
    bool swHibetsuKinmu = false, swHibetsuDakoku = false, swShift = false, swAlert = false;
    bool swCardReg = false, swFinger = false;
    QList<MenuItem> items;
    Keypad* keypad = nullptr;
    KeypadCodeError* codeError = nullptr;

    void loadSettings();
    void createItems();
    bool isEnabled(const QString& id) const;
    void setItem(Form3PopMenu::MenuItem entry, bool selected, bool enabled);
    void setItems(QString selected);
    void setBgImage();
    void setBgTitle();
    void setBgVersion();
    void setBgButtons();
    void setBgItems();
    void setBackground();
    void setForeground();
    void updateScreenFirstOnly();
    void updateScreenNew();
    void updateScreenTouch();
    void snapshotOverlay();
    void showKeypad();
    void tryChangeMode();
    void endErrorText();
    void changeMode();
    void moveToBack();
    void activate();
    void activateKeypad();
};
