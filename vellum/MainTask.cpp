#include "MainTask.h"

#include "GuiModule.h"
#include "GuiText.h"
#include "VellumState.h"
#include "gui_event.h"
#include "jobs.h"
#include "ovg.h"
#include "ts_drv.h"

#include <QTimer>

MainTask::MainTask(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    // A part whose set-up fails has said so and simply does nothing later.
    init_ts_drv();
    guiInitEventSys();
    init_ovg();
    init_jobs();
    m_timer->setInterval(TickMs);
    connect(m_timer, &QTimer::timeout, this, &MainTask::run);
    m_timer->start();
}

MainTask::~MainTask()
{
    m_timer->stop();
    delete vellumState().guiModule;
    fin_ts_drv();
    font_fin();
}

void MainTask::run()
{
    guiEventSys();
    jobs_main();
}
