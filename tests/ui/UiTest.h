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

// Shows a window, makes it active and waits until the window system agrees.
inline bool ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    window.raise();
    return QTest::qWaitForWindowActive(&window);
}
