#pragma once

#include "Form4Settei0MenuBase.h"

// The lunch-box settings (page 30, Basic mode): the four order windows, the
// days ahead orders are taken, the early send and the meal-ticket options.
// The ticket options are greyed while tickets are not printed; the switch is
// read when the page is built. An entry's value opens its editor (page 31).
class Form4Settei3Bento : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    Form4Settei3Bento(QObject* parent, Form4Settei0MenuBase::MenuMode mode);
    ~Form4Settei3Bento() override;

    static QString GetTitle(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void setItems(QString selectedId) override;
    void loadSettingTicketPrint();
    bool isEnabledItem(QString id);

private:
    bool ticketPrint = false;
};
