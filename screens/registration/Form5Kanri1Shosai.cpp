/*
 * Opens one item's keypad page, with the title the card menu gives it.
 */
#include "Form5Kanri1Shosai.h"

#include "Form5Kanri1Master.h"

Form5Kanri1Shosai::Form5Kanri1Shosai(QObject* parent, QString id)
    : Form5KanriShosai(parent, id, 47, 46)
{
    setUp();
}

QString Form5Kanri1Shosai::getTitle(QString id)
{
    return Form5Kanri1Master::GetTitle(id);
}
