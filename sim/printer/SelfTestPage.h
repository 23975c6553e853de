#pragma once

// The page a receipt printer prints by itself when it is sent the self-test
// command (DC2 t): its name and settings and every character it prints, in
// its own commands, then a cut. Nothing of what the printer was sent before
// shows on it.

#include "ReceiptDecoder.h"

#include <QByteArray>

namespace SelfTestPage
{

// The page in the printer's commands (Shift_JIS text), ending with the cut.
QByteArray bytes();

// The page as printed: the commands above, decoded apart from the printer's
// other work.
Receipt receipt();

} // namespace SelfTestPage
