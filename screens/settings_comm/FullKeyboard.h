#pragma once

#include "FullKeyboardKeys.h"

#include <QString>

class MyLabel;
struct LabelItemList;

// The full on-screen keyboard on which the proxy and Wi-Fi screens take free
// text: three layers of keys, a caret that moves through the typed text,
// insert and delete at the caret, a maximum length, and the entry line above
// the keys. The owning screen opens it for one of its fields, draws it from
// its own background and foreground, routes the "Full" and layer keys to it
// and stores the text on Enter; the keyboard asks the owner for the redraws.
//
// A secret (a password, a passphrase) is shown as one asterisk a character,
// and nothing typed, nor the keys touched, goes to the log.
class FullKeyboard
{
public:
    using Layer = FullKeyboardKeys::Layer;

    // Where both owners put the keyboard.
    static constexpr int OriginX = 25;
    static constexpr int OriginY = 130;
    // Maximum lengths: an identifier (user id, SSID) and a secret.
    static constexpr int IdLength = 32;
    static constexpr int SecretLength = 64;
    // The entry line's first line holds this many characters, caret mark counted.
    static constexpr int LineLength = 40;

    class Owner
    {
    public:
        virtual ~Owner() = default;
        // The foreground alone (Clear, Past, foreground, Flash).
        virtual void keyboardPartialRedraw() = 0;
        // The whole screen, the keyboard's layer with it.
        virtual void keyboardFullRedraw() = 0;
        // Enter: store the typed text in the field being edited.
        virtual void trySave() = 0;
    };

    FullKeyboard(Owner* owner, MyLabel* label, LabelItemList* item);

    // Opens for a field: its value, the caret at its end, the lower-case
    // layer. The owner redraws.
    void open(const QString& value, int maxLength, bool secret);

    QString typedText() const { return text; }
    int caret() const { return caretAt; }
    int maxLength() const { return maximum; }
    Layer layer() const { return shown; }
    bool isSecret() const { return secret; }

    // Drawing: a layer's picture and its touch areas with origin (x, y), one
    // key's area, the shown layer, the entry line.
    void setBgKeypadFull(int x, int y);
    void setBgKeypadFullUpper(int x, int y);
    void setBgKeypadFullSymbol(int x, int y);
    void setBgKeypad(int x, int y, Keypad::KeypadShape shape);
    void setBgLayer(int x, int y);
    void setFgValue(int x, int y, QString shownText);

    // One key id beginning "Full" (the owner keeps "Full_Cancel").
    void clickKey(QString id);
    void updateScreenAndInput(QString typed);
    void updateScreenAndLeft();
    void updateScreenAndRight();
    void updateScreenAndDelete();
    void updateScreenInputLower();
    void updateScreenInputUpper();
    void updateScreenInputSymbol();
    // The layer keys "Mode_Pad_Low", "Mode_Pad_Up" and "Mode_Pad_Sym" show
    // their layer; false for any other id.
    bool clickLayer(const QString& id);

    // The entry line of a text with the caret: the text with the caret mark
    // "|" (asterisks for a secret), split after LineLength characters; 26 px
    // on one line, 18 px on two.
    struct EntryLine {
        QString first;
        QString rest;
        int px = 26;
    };
    static EntryLine entryLine(const QString& text, int caret, bool secret);

private:
    void setLayer(Layer layer);
    void drawLayer(Layer layer, int x, int y);

    Owner* owner;
    MyLabel* label;
    LabelItemList* item;
    QString text;
    int caretAt = 0;
    int maximum = IdLength;
    Layer shown = FullKeyboardKeys::Lower;
    bool secret = false;
};
