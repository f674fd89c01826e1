/*
 * Polls Qt's application state. Mouse buttons come from the events Qt has processed so far, while
 * modifiers are queried from the system at the time of the call, so they are current even before
 * their key events arrive.
 */
#include "gl/uKeyState.h"

#include <QGuiApplication>

bool IsKeyDown(TVirtualKey key)
{
    switch (key) {
    case TVirtualKey::LeftButton:
        return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    case TVirtualKey::RightButton:
        return QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
    case TVirtualKey::MiddleButton:
        return QGuiApplication::mouseButtons().testFlag(Qt::MiddleButton);
    case TVirtualKey::Shift:
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    case TVirtualKey::Control:
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    case TVirtualKey::Alt:
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    }
    return false;
}
