#pragma once

#include "Form4Settei0ShosaiBase2.h"
#include "RegistrationBox.h"

#include <QList>
#include <QString>

class ICCardModule;

// The master cards or the data-entry cards (page 48, item "00" or "01" of the
// contactless card menu): up to nine of the kind, registered by holding a
// card to the reader and confirming; a card of the kind held again, the
// newest card's slot or "DeleteAll" deletes. Cards are taken only while the
// page itself is shown, with its foreground.
class Form5Kanri1MasterToroku : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    struct CardPosition {
        QString text;
        short x;
        short y;
    };

    Form5Kanri1MasterToroku(QObject* parent, QString itemId);
    ~Form5Kanri1MasterToroku() override;

    int getCount() const { return count; }
    int getAuthority() const { return authority; }

public Q_SLOTS:
    void onCardTouchRaw(QString id, QString type, QString len);

protected:
    QString getTitle(QString id) override;
    void loadData() override;
    void setBackground() override;
    void setForeground() override;

protected Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id) override;

private:
    void createCards();
    void loadDataCount();
    void setCard(QString text, int x, int y, bool selected);
    void setCard(CardPosition position, bool selected);
    void setCards(QString selected);
    void setFgDeleteButton();
    void setFgMessageNum();
    void setFgMessage(QString text);
    void showCardDelete();
    void trySave();
    bool saveDataCard();
    void tryDelete();
    bool deleteDataCard();
    bool showsCards() const;
    void showBox(RegistrationBox::Box box);
    void showRefusal(const QString& text);

    ICCardModule* icCard = nullptr;
    int authority = 0;
    QList<CardPosition> cards;
    int count = -1;
    bool deleteNewest = false;
    bool deleteAll = false;
    QString pendingID;
    QString pendingType;
    int pendingLen = 0;
    RegistrationBox::Box box = RegistrationBox::None;
};
