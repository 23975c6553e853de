#pragma once

#include <QList>
#include <QString>

// The proxy settings screen's rules, apart from its screen: the mode the two
// stored switches make, which change buttons a mode allows, the range of a
// keypad entry, and how each stored value is worded and where it stands.
class ProxyRules
{
public:
    // What the screen shows: its main view, a keypad over it, or the
    // keyboard for one of the two texts (whose low bits name the layer).
    enum State {
        Main = 0,
        AddressPad = 0x10,
        PortPad = 0x20,
        IdKeyboard = 0x40,
        PasswordKeyboard = 0x80,
        KeyboardMask = IdKeyboard | PasswordKeyboard,
    };

    // 0 無効, 1 有効, 2 有効＋認証: authentication alone counts as both.
    static int modeOf(int proxySetting, int proxyAuth);
    static int proxySettingOf(int mode) { return mode == 1 || mode == 2 ? 1 : 0; }
    static int proxyAuthOf(int mode) { return mode == 2 ? 1 : 0; }
    static QString modeText(int mode);

    enum Row { Address, Port, UserId, Password };
    // The address and port need a proxy; the user id and password its
    // authentication.
    static bool changeEnabled(int mode, Row row);

    // Every value within the row's bounds; -1 (unset, from "Delete") is
    // always allowed.
    static bool inRange(const QList<int>& values, int min, int max);

    struct Text {
        QString text;
        int x = 0;
        int y = 0;
        int px = 20;
    };
    static Text addressText(const QList<int>& octets);
    static Text portText(int port);
    // Up to 20 characters at 20 px, longer ones at 12 px a little lower;
    // from 40 characters on the first 40 and "...". The password as one
    // asterisk a character.
    static Text userIdText(const QString& id);
    static Text passwordText(const QString& password);
};
