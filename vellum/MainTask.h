#pragma once

// Vellum's start-up object: sets up the touch reader, the touch event system,
// the drawing surface and the job sequencer, and drives them with one 80 ms
// tick.

#include <QObject>

class QTimer;

class MainTask : public QObject
{
    Q_OBJECT
public:
    static constexpr int TickMs = 80;

    explicit MainTask(QObject* parent);
    // Takes the request server down, which removes its socket file, and stops
    // the touch reader, so that the process can leave through main.
    ~MainTask() override;

public Q_SLOTS:
    // One tick: queued touch samples become touch events and replies, then
    // one step of the job sequencer (the first creates the request server).
    void run();

private:
    QTimer* m_timer;
};
