#pragma once

#include "Form4Settei0ShosaiBase2.h"
#include "FullKeyboard.h"

#include <QList>
#include <QString>

// The proxy settings (page 39): whether a proxy is used and with
// authentication, its address and port on a keypad over the main view, the
// user id and password on the full keyboard. Every entry is stored at once;
// a mode or an address is stored whole or not at all. After a store the
// screen shows what the store holds; after a failed one, once its error box
// has been read. Leaving marks the settings changed.
//
// The user id and the password never reach the log, nor do the keys typed
// for them.
class Form4Settei6Proxy : public Form4Settei0ShosaiBase2, public FullKeyboard::Owner
{
    Q_OBJECT
public:
    Form4Settei6Proxy(QObject* parent, QString itemId);
    ~Form4Settei6Proxy() override;

    int getMode() const { return mode; }
    int getScreenState() const;
    QList<int> getAddress() const { return address; }
    int getPort() const { return port; }
    const FullKeyboard& getKeyboard() const { return keyboard; }

protected:
    QString getTitle(QString itemId) override;
    void loadData() override;
    void setBackground() override;
    void setForeground() override;
    void applySettings() override;
    virtual void loadDataProxy();

    void updateScreenAddr();
    void updateScreenPort();
    void updateScreenId();
    void updateScreenPass();
    void trySave() override;
    bool trySaveAddr();
    bool trySavePort();
    void tryDelete();
    void setBgButton();
    void setBgData();

    void keyboardPartialRedraw() override;
    void keyboardFullRedraw() override;

protected Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id) override;

private:
    void openPad(int state, const QString& keyType, const QList<int>& values);
    // A keypad entry within its rows' bounds, stored in one transaction.
    bool savePad(const QString& rowName, int rowCount);
    // A typed user id or password the time synchronisation cannot use: the
    // box, then the keyboard again with the text.
    void refuseTyped();
    // The store refused: the box, then the stored values once it is read.
    void failStore();
    // Back to the main view with the stored values.
    void showStored();
    void clickLayer(const QString& id);

    int mode = 0;
    QList<int> address = {-1, -1, -1, -1};
    int port = -1;
    QString userId;
    QString password;
    int state = 0; // ProxyRules::State, without the keyboard's layer
    FullKeyboard keyboard;
    bool reloadAfterBox = false;
};
