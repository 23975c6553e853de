#pragma once

#include <QStringList>

// The three lines of the box that ends a failed fetch from the Velto
// service: the service's own refusals by their texts, no answer as a network
// failure, any other code as an internal error. The colon after "エラー" is
// the ASCII one.
class VeltoResultText
{
public:
    static constexpr int NoAnswer = -9999;
    static QStringList lines(int resultCode);
};
