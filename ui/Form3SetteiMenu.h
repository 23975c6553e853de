#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>

class Keypad;
class KeypadCodeError;

// The settings top menu (page 24): one column of list screens per access
// level ("初期設定", "管理者操作", "メンテナンス"), raised by the mode codes on
// its keypad (Normal -> Master -> Maintenance) or by a master card (Normal ->
// Master) and a data-entry card (Master -> Maintenance). The codes are read
// from their setting rows; without a row, no code opens the next level.
//
// The controller connects the card modules' identification event to
// onCardTouch.
class Form3SetteiMenu : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    static constexpr int ErrorShowMs = 500;

    Form3SetteiMenu(QObject* parent, MenuMode mode);
    ~Form3SetteiMenu() override;

    MenuMode getCurrentMode() const { return currentMode; }
    bool isActive() const { return active; }
    bool isShowingError() const;
    Keypad* getKeypad() const { return keypad; }

public Q_SLOTS:
    void onCardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void setBackground() override;
    void setBgBackButton() override;
    void setBgItems() override;
    void setForeground() override;
    void moveToBack() override;

protected Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id) override;

private:
    MenuMode currentMode = Normal;
    QList<Form4Settei0MenuBase::MenuItem> initialItems;
    QList<Form4Settei0MenuBase::MenuItem> adminItems;
    QList<Form4Settei0MenuBase::MenuItem> maintenanceItems;
    Keypad* keypad = nullptr;
    unsigned int unsentCount = 0;
    KeypadCodeError* codeError = nullptr;

    void setItem(Form4Settei0MenuBase::MenuItem entry);
    void setItemTitle(QString text, short x, short y);
    void setBgDakokuUnsentCount();
    void loadDataDakokuUnsentCount();
    void showKeypad();
    void tryChangeMode();
    void endErrorText();
    void changeMode(MenuMode mode);
    int pageCodeOf(const QString& id) const;
};
