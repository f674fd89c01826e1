// Shared helpers of the window tests.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Messages the language database reported while the tests ran.
std::vector<std::string>& UiTestMessages();

#include <filesystem>
// Points the process-wide language database at the files under `baseDirectory` (the database, once
// freed, loads from there on its next use), reporting to UiTestMessages.
void UseTestDatabase(const std::filesystem::path& baseDirectory);

// Shows a window, makes it active and waits until the window system agrees.
inline bool ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    window.raise();
    return QTest::qWaitForWindowActive(&window);
}

#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

// Processes events until `condition` holds or `milliseconds` have passed; returns the condition.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The owner of the waits WhenModal leaves running; they end with the test that started them, so an
// answer meant for one test never reaches a window of the next.
QObject& PendingModalWaits();

// Runs `action` on the next modal window of type T as soon as it shows (message boxes, file
// dialogs), so a test can answer it the way a user would. Gives up after thirty seconds or when the
// test ends.
template <class T> void WhenModal(std::function<void(T*)> action)
{
    auto* timer = new QTimer(&PendingModalWaits());
    const QDeadlineTimer deadline(30000);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, action] {
        T* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (window)
            action(window);
    });
    timer->start();
}
