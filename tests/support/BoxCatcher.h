// Closes every message box that shows with OK as soon as it shows, keeping its text, so a window test
// can check which messages a command gave.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <vector>

class BoxCatcher {
public:
    BoxCatcher()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->button(QMessageBox::Ok))
                return;
            Texts.push_back(box->text());
            box->button(QMessageBox::Ok)->click();
        });
        m_timer.start();
    }
    std::vector<QString> Texts;

private:
    QTimer m_timer;
};
