#pragma once

#include "Form4Settei0MenuBase.h"

// What the communication menu (page 12) and the maintenance menu (page 15)
// share: rows of exchanges, each drawn with its last success, the end button
// at the top right, and Back to the clock screen. Each page keeps its own
// rows, titles and getValue (its log line names the page).
class TsushinMenuPage : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    explicit TsushinMenuPage(QObject* parent);
    ~TsushinMenuPage() override;

protected:
    // The last success of the row's exchange, 0 when none: the page's own
    // getValue, which stays non-virtual so its log line reads as before.
    virtual uint rowValue(const QString& id) = 0;
    void setItems(QString selectedId) override;
    void setBgBackButton() override;
    void moveToBack() override;

    // The stored last success of an exchange, as the table holds it.
    static int storedValue(const QString& name);
    // Whether the row carries a run button; none unless the page says so.
    virtual bool hasRunButton(const QString& id);

    void setItem(Form4Settei0MenuBase::MenuItem entry, bool selected, bool enabled);
    void setItem(QString id, QString title, int x, int y, bool selected, bool enabled);
};
