#pragma once

#include "DBPanel.h"
#include "LabelItemList.h"

#include <QList>
#include <QObject>
#include <QString>

class MyLabel;
class QTimer;

// The popup the clock screen lays over itself: a timed alert (a stamp's
// result, an error, alert messages, with the employee's name plate) that
// closes itself after 3 or 5 seconds or at the next identification, or an
// identification prompt (option 16) that identifies the employee and opens
// the page its title names.
//
// The controller connects the card and finger modules' identification event
// to cardTouch and the finger module's detection to detectFinger, and marks
// the alerts it showed once shown() has come: the popup is then on screen.
class Form3PopAlart : public QObject
{
    Q_OBJECT
public:
    enum PopOption {
        NamePlate = 1,
        MessageFrame = 2,
        ErrorFrame = 4,
        Identification = 16,
        AlertFrame = 32,
    };

    struct AlertMessage {
        int kind; // 0 result, above 0 warning, negative no icon
        QString text;
    };

    // The finger vein module's LED and identification requests; the
    // controller installs the module, tests a recorder. None: nothing is asked.
    class FingerRequests
    {
    public:
        virtual ~FingerRequests() = default;
        virtual void reqLedGreen(int mode, int count) = 0;
        virtual void reqLedRed(int mode, int count) = 0;
        virtual void reqConfirm() = 0;
    };
    static void setFingerRequests(FingerRequests* requests);

    Form3PopAlart(QObject* parent, int option, QString name, QList<DBPanel::PanelItem> categories,
        QString title, QList<Form3PopAlart::AlertMessage> messages);
    Form3PopAlart(QObject* parent, int option, QString name, QList<DBPanel::PanelItem> categories,
        QString title, QString message);
    ~Form3PopAlart() override;

    int timeoutMs() const;
    bool hasTimer() const { return timer != nullptr; }

public Q_SLOTS:
    void cardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName);
    void detectFinger(int ret, int status);

Q_SIGNALS:
    // The popup's drawing is on the glass (the first ready after it).
    void shown();

private Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id);
    void timeout();
    void readyVellum();

private:
    int option = 0;
    QString title;
    QTimer* timer = nullptr;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    bool drawn = false;

    void draw(const QString& name, const QList<DBPanel::PanelItem>& categories,
        const QList<AlertMessage>& messages);
    void setNamePlate(const QString& name, const QList<DBPanel::PanelItem>& categories);
    void setFrame();
    void setMessages(const QList<AlertMessage>& messages);
    void setCancelButton();
    void text(const QString& t, int x, int y, int px, int margin, int r, int g, int b);
    int pageOfTitle() const;
    bool has(int bit) const { return (option & bit) != 0; }
};
