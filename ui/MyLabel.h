#pragma once

#include "LabelItemList.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class LocalSocketIpcClient;
class QFileSystemWatcher;
class QTimer;

// The screens' one client of the GUI server: items are appended to an open
// request, a presenting action (Flash, FadeIn, FadeOut) sends it, and the
// server's replies come back as the signals ready, clicked and clickedLong.
//
// Every touch-area id goes out behind a one-digit screen counter that setNew
// advances, so a touch on a screen that has already been replaced comes back
// with the old digit and is recognised as stale ("_FAIL_").
class MyLabel : public QObject
{
    Q_OBJECT
public:
    static MyLabel* getInstance();
    ~MyLabel() override;

    // Empties id, file name and both texts, sets w and h to 0 and both
    // margins to 0; positions, text sizes and colours stay.
    void initItem(LabelItemList* item);
    void initItems(int n, LabelItemList* items);

    void setNew();
    // A new screen (New, the counter advanced) that keeps the touch areas of
    // the one it replaces, except those whose ids begin with exceptPrefix:
    // their areas are sent again at once with the new digit. For a part of a
    // screen that redraws its own areas alone (a keypad's pick-list pages),
    // without taking the screen's other keys with them.
    void setNewKeepingAreas(const QString& exceptPrefix);
    void setClear();
    void setCopy();
    void setPast();
    void setItem(LabelItemList* item);
    void setItems(int n, LabelItemList* items);
    void setFlash();
    void setFadeIn();
    void setFadeOut();
    // True from a presenting action (Flash, FadeIn, FadeOut) until the GUI
    // server's next "ready": the screen sent is not drawn yet. Screens that
    // take cards drop a card read meanwhile.
    bool isWaiting() const;
    void setScreenShot();
    void shotScreen();
    void reinitTouchscreen();

    // Column widths of the terminal's fixed-pitch grid (TextColumns): one
    // column for what takes one byte in UTF-8, for U+203E and for the
    // half-width forms U+FF61 to U+FF9F, two for every other character.
    static int getLenght(QString text);
    // The longest leading part of text that fits in `width` columns.
    static QString Left(QString text, int width);
    // What follows Left(text, width).
    static QString Right(QString text, int width);
    // Length in bytes of the UTF-8 sequence at p, its code point through
    // codePoint when that is not null. Never reads past a zero byte.
    static int getUtf8toUtf32(const char* p, unsigned long* codePoint = nullptr);

    // Keys whose ids spell what is typed: the keypads' ("Sel...") and the full
    // keyboard's ("Full..."), passwords and codes among them. Every screen
    // alive receives them, so none logs them; a keypad logs its own keys
    // unless what it takes is secret.
    static bool isTypingKey(const QString& id);

    // The requests that drew the screen in front are kept for a server that
    // connects anew (after a restart, or after it dropped this client): a
    // request that starts a new screen replaces all of them, and at most this
    // many, of at most MaxHeldChars characters in all, are kept (the first
    // and the newest).
    static constexpr int MaxHeldRequests = 32;
    static constexpr int MaxHeldChars = 4 * 1024 * 1024;
    // A lost connection is tried again at once, and whenever the socket's
    // folder changes (the server listening anew); besides, this often while
    // it stays down: every second on the terminal; tests change it.
    static constexpr int DefaultReconnectMs = 1000;
    static void setReconnectMs(int ms);
    static int reconnectMs();

Q_SIGNALS:
    void ready();
    void clicked(MyLabel* obj, QString id);
    void clickedLong(MyLabel* obj, QString id);
    void released(MyLabel* obj, QString id);

public Q_SLOTS:
    void messageReceived(QString message);
    void timeout();

private Q_SLOTS:
    void serverConnected();
    void serverLost();
    void retryConnection();

private:
    friend class MyLabelTestAccess;
    MyLabel();

    struct HeldRequest {
        QString text;
        bool newAreas; // brings touch areas the screen did not have
    };
    // Keeps the request with the screen's and sends it when connected.
    // `areas`: the request brings touch areas the screen did not have.
    void send(const QString& request, bool areas = false);
    void sendUnsent();
    // Writes a request to the connected server and counts its presentation.
    void transmit(const HeldRequest& request);
    int screenChars() const;
    void reconnect();
    // Ends the open request with a presenting action and sends it.
    void present(const QString& action);
    void handleReply(const QString& reply);
    // Returns false when the touch only woke the screen.
    bool handleTouch(const QString& id, int event);
    QString stampedId(const QString& id) const;
    QString counterCheckedId(const QString& id) const;

    static MyLabel* instance;
    // Created by the first getInstance(); connects to the GUI server at once.
    static LocalSocketIpcClient* clientSocket;
    static int reconnectInterval;

    QString request; // the request being built
    int counter = 0; // screen digit 0 to 9
    bool waiting = false; // see isWaiting()
    QString replyTail; // an unfinished reply waiting for its end
    // The requests of the screen in front, oldest first (see MaxHeldRequests);
    // the newest `unsent` of them have not gone out on this connection.
    QList<HeldRequest> screenRequests;
    int unsent = 0;
    QTimer* reconnectTimer = nullptr;
    QFileSystemWatcher* folderWatcher = nullptr;
    // The touch areas sent since the last New, in order (id, place, size only).
    QList<LabelItemList> liveAreas;
    // The request being built starts a new screen or adds touch areas.
    bool newAreas = false;
    // Presentations written to the server, readies received for them, and
    // the newest presentation that changed the touch areas (a new screen, a
    // box over it). Its sending is logged ("touch areas N sent"), and so is
    // the ready that answers it and everything drawn after it ("touch areas
    // N on the glass"): from then on what the screens show is on the glass
    // and a touch reaches it, and whoever drives the terminal from outside
    // knows when to touch.
    quint64 presented = 0;
    quint64 answered = 0;
    quint64 newestAreasAt = 0;
    bool areasPending = false;
};
