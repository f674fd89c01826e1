// The render window's drawing surface: a native GL window embedded in the render window. It exists
// (unshown) from start-up, so the program's one GL context can be created and compile shaders before
// the preview is ever opened. Its input and size changes go to the owner through callbacks.
#pragma once

#include <QWindow>

#include <QPoint>
#include <QStringList>

#include <functional>

class QKeyEvent;
class QDropEvent;
class QMouseEvent;
class QWheelEvent;

class TRenderPanel : public QWindow {
    Q_OBJECT
public:
    TRenderPanel();

    // The size of the drawing buffer in device pixels.
    int PixelWidth() const;
    int PixelHeight() const;

    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp, OnDoubleClick;
    std::function<void(QWheelEvent*)> OnWheel;
    // A key the panel took while it had the keyboard (after a click on it).
    std::function<void(QKeyEvent*)> OnKey;
    std::function<void()> OnResize;
    // Exposed or hidden: the owner starts or stops drawing.
    std::function<void()> OnExpose;
    // A drag of local files came over the panel: whether the owner takes them. The drop of such a drag.
    std::function<bool(const QStringList&)> OnDragEnter;
    std::function<void(const QStringList&, const QPoint&)> OnDrop;

protected:
    // Drags and drops reach a window through its events alone; only local files are taken.
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
};
