/*
 * Holds handed-over command lines in order of arrival and runs them in the main window, with a 200
 * ms timer trying again while a modal window is open.
 */
#include "ui/app/uHandOverQueue.h"

#include "ui/app/uMainForm.h"

#include <QApplication>

THandOverQueue::THandOverQueue(TMainForm& mainForm, std::function<void()> processed)
    : m_mainForm(mainForm), m_processed(std::move(processed))
{
    m_retry.setInterval(200);
    connect(&m_retry, &QTimer::timeout, this, &THandOverQueue::Run);
}

void THandOverQueue::Add(const QByteArray& commandLine)
{
    m_pending.append(QString::fromUtf8(commandLine));
    m_mainForm.BringToFront();
    Run();
}

void THandOverQueue::Run()
{
    if (QApplication::activeModalWidget()) {
        m_retry.start();
        return;
    }
    m_retry.stop();
    while (!m_pending.isEmpty()) {
        // Taken out before it runs, so a nested Run cannot repeat it.
        m_mainForm.ProcessCommandLine(m_pending.takeFirst());
        if (m_processed)
            m_processed();
    }
}
