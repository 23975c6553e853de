#pragma once

#include "CommandRunner.h"

class MyLabel;
struct LabelItemList;

// What the maintenance pages with one Start key share: the page drawn with
// its title, and the outcome of their long program in the log.
namespace MaintenancePage
{

// The title over the page, as every maintenance page shows it.
void drawTitle(MyLabel* label, LabelItemList* item, const QString& title);

// "OK" for a program that ended with 0; else "NG" and why, in two error
// lines. A program past its bound was stopped, or is left to finish.
bool logOutcome(const CommandResult& result, bool stoppedAtBound = true);

} // namespace MaintenancePage
