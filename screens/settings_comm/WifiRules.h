#pragma once

#include <QString>
#include <QStringList>

// The Wi-Fi settings screen's rules, apart from its screen: its modes, the
// pages of the scanned SSID list, the security choices, and how the SSID and
// the passphrase are worded and where they stand.
class WifiRules
{
public:
    // The main view, the SSID list, and the keyboard by its layer.
    enum Mode { Main = 0, List = 1, KeyboardLower = 2, KeyboardUpper = 4, KeyboardSymbols = 8 };
    static bool isKeyboard(int mode) { return mode >= KeyboardLower; }

    // Five rows a page.
    static constexpr int Rows = 5;
    // The entry of a row (0 to 4) on the page from `offset`; -1 past the end.
    static int entryOf(const QStringList& list, int offset, int row);
    static bool canPageUp(int offset) { return offset >= Rows; }
    static bool canPageDown(const QStringList& list, int offset)
    {
        return offset + Rows < list.size();
    }

    // "OPEN", "WPA", "WPA2": their bar, 0 to 2; -1 for any other text.
    static int securityIndex(const QString& security);
    static QString securityText(int index);
    // The security a "Sec_" id chooses; empty for another id.
    static QString securityOf(const QString& id);

    struct Text {
        QString text;
        int x = 240;
        int y = 0;
        int px = 20;
    };
    // Longer than 20 characters: 12 px, 4 px lower. The passphrase as one
    // asterisk a character, from 40 on the first 40 and "...".
    static Text ssidText(const QString& ssid);
    static Text passphraseText(const QString& passphrase);
};
