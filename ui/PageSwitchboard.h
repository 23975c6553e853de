#pragma once

#include <QObject>
#include <QString>

// Access levels of the settings menus, handed from screen to screen.
struct MenuModes {
    enum MenuMode {
        Normal = 0, // the initial settings only
        Master = 1, // also the administrator's operations
        Maintenance = 2, // also the maintenance screens
    };
};

// The page switchboard as the screens see it: the clock screen's controller
// creates every screen with itself as the QObject parent and implements these
// moves. A screen finds it by casting its parent (switchboardOf); tests put a
// recording stand-in there.
//
// Every move deletes `from` (when not null) before it returns: the caller
// must not touch itself afterwards. changeSettings and the return timer's
// calls are no moves.
class PageSwitchboard
{
public:
    virtual ~PageSwitchboard() = default;

    virtual void moveToAlert(int pageCode, QObject* from) = 0;
    virtual void moveToShokai(int pageCode, QObject* from, QString key, QString key2) = 0;
    virtual void movePage(int pageCode, QObject* from) = 0;
    virtual void moveToMenu(int pageCode, QObject* from, MenuModes::MenuMode mode) = 0;
    virtual void moveToShosai(int pageCode, QObject* from, QString key) = 0;
    virtual void returnPage(QObject* from, bool keepLock) = 0;
    virtual void changeSettings() = 0;
    // The return to the clock screen while another screen is open: armed
    // again from now with its setting, or held off during a long operation.
    virtual void setClockModoriTimer() { }
    virtual void stopClockModoriTimer() { }

    // The switchboard that owns a screen: its parent, or null when the
    // parent is none.
    static PageSwitchboard* switchboardOf(QObject* screen)
    {
        return screen ? dynamic_cast<PageSwitchboard*>(screen->parent()) : nullptr;
    }
};
