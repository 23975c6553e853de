#pragma once

#include "KeypadEntry.h"
#include "LabelItemList.h"

#include <QList>
#include <QObject>
#include <QString>

class MyLabel;

// The on-screen keypad: draws its picture, the touch areas of its keys and
// the value being typed through MyLabel, takes the touches of its own keys
// (ids beginning with "Sel") and edits the value (KeypadEntry). The command
// keys ("Enter", "Cancel", "Delete", "Ping", ...) are drawn here and handled
// by the owning screen, which reads the result with isMinimumOrMore() and
// getValues().
//
// Every live keypad receives every touch; only an active one acts on it, so
// owners keep a keypad inactive while it is not on screen.
class Keypad : public QObject, public KeypadEntry
{
    Q_OBJECT
public:
    // One key: touch id, caption (empty for the keypad's own keys), place
    // relative to the keypad and size.
    struct KeypadShape {
        QString id;
        QString text;
        short x = 0;
        short y = 0;
        short w = 0;
        short h = 0;
    };

    Keypad(
        QObject* parent, short x, short y, QString keyType, QList<int> values, bool enabledImage);
    ~Keypad() override;

    void setPositionAndKeyType(short x, short y, QString keyType);
    void setMasterCardFlg(bool on);

    bool active() const { return isActive; }
    void activate() { isActive = true; }
    void deactivate() { isActive = false; }

    void setBackground();
    void setForeground();
    void updateScreen();
    void setBgKeypad(Keypad::KeypadShape shape);

    QString getCalcText(QString* second) const;

    // The picture name of a key type, filling "../Parts/設定系/キーパット/%1.png".
    static QString pictureOf(const QString& keyType);

    static QString toText(QString keyType, int value, bool clampNegative);
    static QString toTextFromMinute(int v);
    static QString toTextFromTokeiGamen(int v);
    static QString toTextFromVolume(int v);
    static QString toTextFromSpeaker(int v);
    static QString toTextFromWorkType(int v);
    static QString toTextFromBentoTichet(int v);

    // Pick list state, for the owners and tests.
    int getPage() const { return page; }
    int getMaxPage() const { return maxPage; }
    int getListCount() const { return listCount; }
    short getX() const { return x; }
    short getY() const { return y; }

private Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id);

private:
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    bool isActive = true;
    bool enabledImage = false;
    short x = 0;
    short y = 0;
    QList<Keypad::KeypadShape> shapes;
    int listCount = 0;
    int page = 0;
    int maxPage = 0;
    QString listKeyType;
    bool masterCardFlg = false;

    void setKeypadImage();
    void setKeypadLabel();
    void setKeypadValue();
    void setKeypadMask();
    void setFgKeypadMask(short mx, short my);
    void setFgKeypad2x5();
    void sendShapes(const QList<Keypad::KeypadShape>& list);
    void loadKinkuList();
    void loadJiyuuList();
    template <class Item> void fillList(const QList<Item>& list);
    void nextPage();
    void prevPage();
};
