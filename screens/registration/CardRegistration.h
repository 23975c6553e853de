#pragma once

#include <QString>
#include <QStringList>

// The card registration screen's rules apart from its screen: when an
// employee counts as having a card, what a card read leads to, the texts of
// the service's refusals, and the time a registration is sent with.
class CardRegistration
{
public:
    // Neither empty nor "0" (deleted on this screen) nor "CLEAR" (deleted).
    static bool isRegistered(const QString& cardId);

    // Whether a card held to the reader is taken.
    enum Read {
        Ignored, // no box asks for a card, or a service answer is awaited
        Dropped, // the GUI server has not drawn the last request yet
        Taken, // looked up: unregistered, confirm; registered, the owner
    };
    static Read readGate(bool drawing, bool armed, bool awaitingService);

    // The owner named in the card-in-use box; an owner without a name is
    // shown as "不明".
    static QString ownerName(const QString& name);

    // A master (2) or data-entry (1) card as the card-in-use box names it.
    static QString authorityName(int cardAuth);

    // The three lines of the service error box for a result code (as text).
    static QStringList errorLines(const QString& code);

    // Accepted by the service.
    static bool isAccepted(const QString& code);

    // The registration time sent with a card, local "yyyyMMddhhmmss".
    static QString sendTime();

    // The card the service and the table are given for a deletion.
    static QString clearId() { return QStringLiteral("CLEAR"); }
};
