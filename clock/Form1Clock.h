#pragma once

#include <QObject>

// The application controller: start-up wiring, the clock screen and the page
// switchboard. main() creates it once and never deletes it.
class Form1Clock : public QObject {
    Q_OBJECT
public:
    explicit Form1Clock(QObject* parent = nullptr);
};
