#pragma once

#include "Form4Settei0MenuBase.h"

// The self-diagnosis menu (page 52): the eight hardware tests, each opening
// its test page (53). Between the other administrator menus: Prev 50, Next 46.
class Form5Kanri4Jikoshindan : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    Form5Kanri4Jikoshindan(QObject* parent, MenuMode mode);
    ~Form5Kanri4Jikoshindan() override;

    static QString GetTitle(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void setItems(QString selectedId) override;
    void setBackground() override;
    void setForeground() override;

    void setItem(QString id, QString title, int x, int y, bool selected);
    void setItem(Form4Settei0MenuBase::MenuItem entry, bool selected);
    void setBgImage();
};
