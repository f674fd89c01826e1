/*
 * Passes the window's Qt events to whatever callbacks the owner has set; an event whose callback
 * is empty ends here without effect. Resize and expose go to QWindow first, then to the owner.
 * Drags and drops have no handler of their own, so event() picks them out by type and leaves the
 * other types to QWindow.
 */
#include "ui/render/uRenderPanel.h"

#include "ui/common/uDroppedFiles.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

TRenderPanel::TRenderPanel()
{
    setSurfaceType(QSurface::OpenGLSurface);
}

int TRenderPanel::PixelWidth() const
{
    // Rounded, not truncated: 333 logical pixels at a ratio of 1.5 are 499.5, which gives 500.
    return static_cast<int>(std::lround(width() * devicePixelRatio()));
}

int TRenderPanel::PixelHeight() const
{
    return static_cast<int>(std::lround(height() * devicePixelRatio()));
}

void TRenderPanel::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown)
        OnMouseDown(event);
}

void TRenderPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event);
}

void TRenderPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseUp)
        OnMouseUp(event);
}

void TRenderPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (OnDoubleClick)
        OnDoubleClick(event);
}

void TRenderPanel::wheelEvent(QWheelEvent* event)
{
    if (OnWheel)
        OnWheel(event);
}

void TRenderPanel::keyPressEvent(QKeyEvent* event)
{
    // Keys the owner leaves go on to the window that holds the panel.
    event->ignore();
    // Runs after the ignore() so that an accept() made by the owner stands.
    if (OnKey)
        OnKey(event);
}

void TRenderPanel::resizeEvent(QResizeEvent* event)
{
    QWindow::resizeEvent(event);
    if (OnResize)
        OnResize();
}

void TRenderPanel::exposeEvent(QExposeEvent* event)
{
    QWindow::exposeEvent(event);
    if (OnExpose)
        OnExpose();
}

bool TRenderPanel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Both drag event classes derive from QDropEvent, so one cast serves both, and the owner
        // is asked again on every move.
        auto* drag = static_cast<QDropEvent*>(event);
        const QStringList files = DroppedLocalFiles(drag->mimeData());
        if (!files.isEmpty() && OnDragEnter && OnDragEnter(files))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = DroppedLocalFiles(drop->mimeData());
        if (files.isEmpty() || !OnDrop) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // The position is in logical pixels, unlike PixelWidth() and PixelHeight().
        OnDrop(files, drop->position().toPoint());
        return true;
    }
    default:
        return QWindow::event(event);
    }
}
