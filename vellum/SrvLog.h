#pragma once

#include <QDebug>

// Vellum's error line: "<SRV ERR>", the function's signature, "[", the source
// line, "]:", then the message, separated by blanks, as a debug message on
// standard error.
//
//   SRV_ERR_LOG << "Failed fstat" << cachePath;
#define SRV_ERR_LOG (qDebug().noquote() << "<SRV ERR>" << Q_FUNC_INFO << "[" << __LINE__ << "]:")
