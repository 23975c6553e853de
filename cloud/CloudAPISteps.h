#pragma once

#include <QString>

// What the files of CloudAPI share: the tags with which the steps of a data
// request end and on which its cascade (CloudAPI::recieveCB) goes on, and the
// number of data kinds of the update check. Private to the client.
namespace CloudAPISteps
{

const QString TagNone;
const QString TagUserReqEnd = QStringLiteral("UserReqEnd");
const QString TagShiftReqEnd = QStringLiteral("ShiftReqEnd");
const QString TagPutStampEnd = QStringLiteral("PutStampEnd");
const QString TagPutStampEndByManual = QStringLiteral("PutStampEndByManual");
const QString TagPutInfoEnd = QStringLiteral("PutInfoEnd");

// Kinds 0 to 10 of the update list.
constexpr int DataKinds = 11;

} // namespace CloudAPISteps
