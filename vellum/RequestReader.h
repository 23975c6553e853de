#pragma once

// Assembles the item-list requests that arrive on Vellum's socket and reads
// them in document order: actions and finished items go to the target as
// they are read, so that a request is drawn while it is parsed.

#include "GuiRecords.h"
#include "ItemProtocol.h"

#include <QString>
#include <QXmlStreamReader>

class RequestReader
{
public:
    class Target
    {
    public:
        virtual ~Target() = default;
        // An action by name, as sent; unknown names included.
        virtual void executeAction(const QString& name) = 0;
        // An item at its end tag.
        virtual void executeItem(const GuiRecords::LabelItemList& item) = 0;
        // The end of a request: its end tag, or the XML error it was read up
        // to. Also called, with nothing begun, after the last request of a
        // text.
        virtual void requestEnded() = 0;
    };

    // The most an unfinished request may hold, in characters: the bound the
    // screen client keeps to.
    static constexpr int MaxHeldChars = ItemProtocol::MaxRequestChars;

    explicit RequestReader(Target& target);

    // One read of the socket (or the start-up file) as text. A text that
    // begins a request replaces what was held; a text that continues the held
    // request is appended. Every complete request held is then executed and
    // dropped, so a later read that completes nothing executes nothing; the
    // beginning of an unfinished request stays for the next read.
    //
    // False when the unfinished request has grown past MaxHeldChars: it is
    // refused, and what was held is dropped and its memory freed.
    bool messageReceived(const QString& text);

    // Drops what is held (the peer that sent it has gone) and frees its memory.
    void reset();

    // The text held for the next read.
    const QString& held() const { return allMessage; }

    // Each is entered at the start tag of its element and reads up to the end
    // tag of the same name, filling the record from the elements it knows
    // wherever they stand inside. 0, or -1 on an XML error.
    static int parsePoint(QXmlStreamReader& xml, QPoint* point);
    static int parseSize(QXmlStreamReader& xml, QSize* size);
    static int parseColor(QXmlStreamReader& xml, GuiRecords::MyColor* color);
    static int parseBackStyle(QXmlStreamReader& xml, GuiRecords::BackStyle* back);
    static int parseLabelStyle(QXmlStreamReader& xml, GuiRecords::FontStyle* style);

    // Empties the touch size, the file name and both texts; keeps the rest,
    // which carries over to the next item.
    static void clearItem(GuiRecords::LabelItemList* item);

private:
    void execute(const QString& requests);

    Target& m_target;
    QString allMessage;
    // One XML reader for every request: building one costs some thirty
    // allocations, more than reading a short request. Emptied at the start of
    // each; the target must not hand this reader a text while it reads.
    QXmlStreamReader m_xml;
};
