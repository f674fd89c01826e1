// The command lines that later starts of the program hand over, run by the main window.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class TMainForm;

// Each hand-over brings the main window (or the modal window in front of it) to the front at once; its
// command line runs as soon as no modal window waits for an answer, so a file never opens behind a
// question the user has not answered yet.
class THandOverQueue : public QObject {
public:
    // `processed` runs after each command line.
    THandOverQueue(TMainForm& mainForm, std::function<void()> processed = {});

    void Add(const QByteArray& commandLine);
    int PendingCount() const { return static_cast<int>(m_pending.size()); }

private:
    void Run();

    TMainForm& m_mainForm;
    std::function<void()> m_processed;
    QStringList m_pending;
    QTimer m_retry;
};
