// Live preview: with Live on, Run leaves the preview beside the editors and every pause in
// typing rebuilds the program, which replaces the drawn one only when it compiled and linked. Live or
// not, the same pause compiles the edited stage alone and refreshes its editor's error marks without a
// word to the log. A live run also follows the files the texts #include: a change on disk rebuilds as an
// edit does. The Live choice is kept in a small settings file of its own.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QTimer;
class TBasicEditorForm;
class TIncludeWatcher;
class TRenderForm;

class TLivePreview : public QObject {
    Q_OBJECT
public:
    // Milliseconds after the last edit before anything is compiled.
    static constexpr int QuietTime = 300;

    TLivePreview(TRenderForm& renderForm, std::array<TBasicEditorForm*, 3> editors, QString settingsFile,
                 QObject* parent = nullptr);

    bool Enabled() const { return m_enabled; }
    // Remembered at once; the render window's box and whoever listens to EnabledChanged follow.
    void SetEnabled(bool on);
    // Run: the preview shows beside the editors; with Live on it follows them.
    void Run();
    // A live run is on the screen and follows the editors.
    bool Active() const { return m_active; }

    // A buffer's editor changed: its check or the live rebuild follows after the same pause.
    void BufferEdited(int index);

    QTimer* QuietTimer() const { return m_quietTimer; }
    // Watches what the live program includes.
    TIncludeWatcher* IncludeWatcher() const { return m_includeWatcher; }
    // Runs what the quiet timer would run, now (for the timer and for tests).
    void QuietTimeOver();

signals:
    void EnabledChanged(bool on);

private:
    void TextEdited(std::size_t stage);
    void CheckStage(std::size_t stage);
    void CheckBuffer(int index);
    // Compiles the editor's text alone, unless it is `checkedText`, and puts its errors on the editor.
    void CheckEditor(TBasicEditorForm& editor, unsigned shaderType, QString& checkedText); // a GLenum
    // The editors' texts, as last built or checked.
    std::array<QString, 3> CurrentTexts() const;
    QStringList CurrentBufferTexts() const;
    // Watches the files the stages' and the buffers' texts include now.
    void WatchIncludes();
    void IncludedFileChanged();

    TRenderForm& m_renderForm;
    std::array<TBasicEditorForm*, 3> m_editors;
    QString m_settingsFile;
    QTimer* m_quietTimer;
    bool m_enabled = false;
    bool m_active = false;
    // Per stage: edited since the last check, and the text that was checked last (null: never).
    std::array<bool, 3> m_edited{};
    std::array<QString, 3> m_checkedText;
    // The texts the drawn live program was built from.
    std::array<QString, 3> m_builtText;
    QStringList m_builtBufferTexts;
    // Buffers edited since their last check, and the texts checked last.
    std::vector<bool> m_bufferEdited;
    QStringList m_checkedBufferTexts;
    TIncludeWatcher* m_includeWatcher;
    // An included file changed since the live program was built.
    bool m_includesChanged = false;
};
