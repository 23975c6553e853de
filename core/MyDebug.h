#pragma once

#include <QDebug>
#include <QObject>
#include <QString>

// Builds one log line from the items streamed into it and writes it, when the
// object is destroyed, to the system log (ident "APP") and to standard error.
//
//   IFO_LOG << "webservice.lock 作成";
//   ERR_LOG << "GPIO" << line << "fopen failed" << path;
class MyDebug : public QObject {
    Q_OBJECT
public:
    MyDebug();
    ~MyDebug() override;

    MyDebug& operator<<(const char* text);
    MyDebug& operator<<(const QString& text);
    MyDebug& operator<<(int value);
    MyDebug& operator<<(short value);
    MyDebug& operator<<(unsigned int value);
    MyDebug& operator<<(bool value);

    // Where finished lines go besides standard error. The default sends them to
    // syslog; tests put their own sink in to read what was logged.
    using SyslogSink = void (*)(const QByteArray& line);
    static void setSyslogSink(SyslogSink sink);
    static void defaultSyslogSink(const QByteArray& line);

private:
    QString m_line;
};

#define IFO_LOG (MyDebug() << "<IFO>" << Q_FUNC_INFO << "[" << __LINE__ << "]:")
#define ERR_LOG (MyDebug() << "<ERR>" << Q_FUNC_INFO << "[" << __LINE__ << "]:")
#define DBG_LOG (qDebug() << "<DBG>" << Q_FUNC_INFO << "[" << __LINE__ << "]:")
