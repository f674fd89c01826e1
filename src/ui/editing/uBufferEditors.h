// The editors of a canvas's buffer passes: a fragment shader editor per buffer (A-D), on pages after the
// stages' in the editors window, or in windows of their own when the editors float (view mode 0).
#pragma once

#include "ui/editing/uBasicEditorForm.h"

#include <QObject>

#include <functional>
#include <vector>

class QAction;
class TEditorsForm;

// One buffer's editor: the fragment stage's language, a Shadertoy template that reads its own last frame.
class TBufferEditorForm : public TBasicEditorForm {
    Q_OBJECT
public:
    explicit TBufferEditorForm(QWidget* parent = nullptr);
    // "Buffer A" and so on, in the window title and the page's tab.
    QString Caption;

protected:
    QString DefaultSource() const override;
};

class TBufferEditors : public QObject {
    Q_OBJECT
public:
    // `windowParent` owns the editors while they float (the main window).
    TBufferEditors(TEditorsForm& editorsForm, QWidget* windowParent);
    ~TBufferEditors() override;

    int Count() const { return static_cast<int>(m_editors.size()); }
    TBufferEditorForm* Editor(int index) const { return m_editors[static_cast<std::size_t>(index)]; }
    // The buffer whose editor this is, or -1.
    int IndexOf(const TBasicEditorForm* editor) const;

    // A new editor for the next buffer, holding the template; placed as the view mode says.
    TBufferEditorForm* Add();
    // The editor goes (no question asked: the caller asks); the later ones take the letters before.
    void Remove(int index);
    void RemoveAll();

    // Pages of the editors window (true) or windows of their own.
    void SetDocked(bool docked);
    bool Docked() const { return m_docked; }
    // Brings the editor into view and makes it the active one.
    void Show(int index);
    void ApplyLanguage();
    // A compile log line of a buffer ("[buffer B] 0:12(5): error: ..."): shows that editor at the line.
    // False for any other line.
    bool ShowLogLine(const QString& line);

    // The editor became the one the user works in.
    std::function<void(TBasicEditorForm*)> OnActivated;
    // The context menus' search and edit items.
    std::function<void(QAction*)> OnSearchItemClick;

signals:
    // A buffer's text changed (format-only changes aside).
    void TextEdited(int index);

private:
    void Place(TBufferEditorForm* editor);
    void Unplace(TBufferEditorForm* editor);
    static void ReleaseFocus(TBufferEditorForm* editor);
    void UpdateCaptions();

    TEditorsForm& m_editorsForm;
    QWidget* m_windowParent;
    std::vector<TBufferEditorForm*> m_editors;
    bool m_docked = true;
};
