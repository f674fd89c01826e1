/*
 * Decides what is compiled once the user stops typing. Edits of stages and buffers, and changes of
 * included files, set flags and restart one quiet timer; QuietTimeOver then acts on them. While a
 * live run is active it compares the current texts with those last built and has the render form
 * rebuild everything; otherwise it compiles each edited text alone and puts the errors on its
 * editor. Run starts a live run when Live is on, and switching Live off or closing the preview
 * ends it.
 */
#include <epoxy/gl.h>

#include "ui/render/uLivePreview.h"

#include "gl/uStageCheck.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uBasicEditorForm.h"
#include "ui/editing/uBufferEditors.h"
#include "ui/editing/uIncludeViewers.h"
#include "ui/editing/uSynEdit.h"
#include "ui/render/uIncludeWatcher.h"
#include "ui/render/uRenderForm.h"

#include <QCheckBox>
#include <QSettings>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

const char* const kEnabledKey = "LivePreview/Enabled";
// Indexed by stage like m_editors, so the editors must be passed as vertex, fragment, geometry.
constexpr GLenum kStageTypes[3] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER};

} // namespace

TLivePreview::TLivePreview(TRenderForm& renderForm, std::array<TBasicEditorForm*, 3> editors,
                           QString settingsFile, QObject* parent)
    : QObject(parent), m_renderForm(renderForm), m_editors(editors), m_settingsFile(std::move(settingsFile))
{
    m_quietTimer = new QTimer(this);
    m_quietTimer->setSingleShot(true);
    m_quietTimer->setInterval(QuietTime);
    connect(m_quietTimer, &QTimer::timeout, this, &TLivePreview::QuietTimeOver);
    m_includeWatcher = new TIncludeWatcher(this);
    connect(m_includeWatcher, &TIncludeWatcher::Changed, this, &TLivePreview::IncludedFileChanged);

    for (std::size_t stage = 0; stage < m_editors.size(); ++stage)
        if (TBasicEditorForm* editor = m_editors[stage])
            connect(editor->SynEdit->document(), &QTextDocument::contentsChange, this,
                    [this, stage](int, int removed, int added) {
                        // Format-only changes carry no text.
                        if (removed != 0 || added != 0)
                            TextEdited(stage);
                    });

    m_enabled = QSettings(m_settingsFile, QSettings::IniFormat).value(kEnabledKey, false).toBool();
    m_renderForm.LiveCB->setChecked(m_enabled);
    connect(&m_renderForm, &TRenderForm::LiveToggled, this, &TLivePreview::SetEnabled);
    // Closing the window ends the live run; the choice stays for the next Run.
    connect(&m_renderForm, &TRenderForm::PreviewClosed, this, [this] {
        m_active = false;
        m_renderForm.ShowLiveBanner(false);
    });
}

void TLivePreview::SetEnabled(bool on)
{
    // Setting the box below may come back here through LiveToggled; by then m_enabled already has
    // the new value and the call ends.
    if (on == m_enabled)
        return;
    m_enabled = on;
    // Switching on does not start a live run by itself: m_active becomes true only in Run.
    if (!on)
        m_active = false;
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.setValue(kEnabledKey, on);
    settings.sync();
    if (m_renderForm.LiveCB->isChecked() != on)
        m_renderForm.LiveCB->setChecked(on);
    emit EnabledChanged(on);
}

void TLivePreview::Run()
{
    m_renderForm.CompileAndRun();
    if (!m_enabled)
        return;
    // Without a preview on the screen there is nothing to follow. With one, the texts of this
    // moment become the baseline that QuietTimeOver compares with.
    m_active = m_renderForm.PreviewShown();
    if (m_active) {
        m_builtText = CurrentTexts();
        m_builtBufferTexts = CurrentBufferTexts();
        WatchIncludes();
    }
}

void TLivePreview::WatchIncludes()
{
    const QString project = m_renderForm.ProjectFileName ? m_renderForm.ProjectFileName() : QString();
    std::vector<const TBasicEditorForm*> editors(m_editors.begin(), m_editors.end());
    if (const TBufferEditors* buffers = m_renderForm.BufferEditors())
        for (int i = 0; i < buffers->Count(); ++i)
            editors.push_back(buffers->Editor(i));
    std::vector<std::filesystem::path> files, missing;
    for (const TBasicEditorForm* editor : editors)
        if (editor) {
            // The text in the editor counts here, saved or not, so an include typed a moment ago
            // is watched as well. Files named by several texts are listed more than once; Watch
            // drops the repeats.
            const TExpandedSource expanded = ExpandIncludes(
                EncodeText(editor->Text(), editor->Encoding).toStdString(), IncludeSearchOf(editor, project));
            files.insert(files.end(), expanded.Files.begin(), expanded.Files.end());
            missing.insert(missing.end(), expanded.Missing.begin(), expanded.Missing.end());
        }
    m_includeWatcher->Watch(files, missing);
}

void TLivePreview::IncludedFileChanged()
{
    if (!m_active)
        return;
    // The editors' texts are the same as before, so without this flag QuietTimeOver would see
    // nothing to rebuild.
    m_includesChanged = true;
    m_quietTimer->start();
}

QStringList TLivePreview::CurrentBufferTexts() const
{
    QStringList texts;
    if (const TBufferEditors* buffers = m_renderForm.BufferEditors())
        for (int i = 0; i < buffers->Count(); ++i)
            texts << buffers->Editor(i)->Text();
    return texts;
}

void TLivePreview::BufferEdited(int index)
{
    if (index < 0)
        return;
    // Grows just far enough to reach the index: index 2 on an empty list gives three entries, the
    // first two false.
    if (m_bufferEdited.size() <= static_cast<std::size_t>(index))
        m_bufferEdited.resize(static_cast<std::size_t>(index) + 1);
    m_bufferEdited[static_cast<std::size_t>(index)] = true;
    m_quietTimer->start();
}

std::array<QString, 3> TLivePreview::CurrentTexts() const
{
    std::array<QString, 3> texts;
    for (std::size_t stage = 0; stage < m_editors.size(); ++stage)
        if (m_editors[stage])
            texts[stage] = m_editors[stage]->Text();
    return texts;
}

void TLivePreview::TextEdited(std::size_t stage)
{
    m_edited[stage] = true;
    // Restarted by every key: nothing compiles while the user is typing.
    m_quietTimer->start();
}

void TLivePreview::QuietTimeOver()
{
    m_quietTimer->stop();
    if (m_active && !m_renderForm.PreviewShown())
        m_active = false;
    if (m_active) {
        const std::array<QString, 3> texts = CurrentTexts();
        const QStringList bufferTexts = CurrentBufferTexts();
        m_edited = {};
        m_bufferEdited.clear();
        // A character typed and deleted again leaves the texts equal to the built ones and costs
        // no compile.
        if (texts == m_builtText && bufferTexts == m_builtBufferTexts && !m_includesChanged)
            return;
        m_includesChanged = false;
        // The whole program and the buffers are rebuilt; the log block marks the errors of every stage
        // and buffer.
        m_renderForm.CompileLive();
        // Recorded without asking what came of the compile, so a text with errors is not built
        // again until something changes. Marking the texts as checked too spares a separate check
        // once the live run ends.
        m_builtText = texts;
        m_checkedText = texts;
        m_builtBufferTexts = bufferTexts;
        m_checkedBufferTexts = bufferTexts;
        WatchIncludes();
        return;
    }
    for (std::size_t stage = 0; stage < m_editors.size(); ++stage)
        if (m_edited[stage]) {
            m_edited[stage] = false;
            CheckStage(stage);
        }
    for (std::size_t index = 0; index < m_bufferEdited.size(); ++index)
        if (m_bufferEdited[index])
            CheckBuffer(static_cast<int>(index));
    m_bufferEdited.clear();
}

void TLivePreview::CheckBuffer(int index)
{
    TBufferEditors* buffers = m_renderForm.BufferEditors();
    // The buffer may have been removed between the edit and the end of the pause.
    if (!buffers || index >= buffers->Count())
        return;
    // The padding is null strings, which CheckEditor reads as never checked.
    while (m_checkedBufferTexts.size() <= index)
        m_checkedBufferTexts << QString();
    CheckEditor(*buffers->Editor(index), GL_FRAGMENT_SHADER, m_checkedBufferTexts[index]);
}

void TLivePreview::CheckStage(std::size_t stage)
{
    if (TBasicEditorForm* editor = m_editors[stage])
        CheckEditor(*editor, kStageTypes[stage], m_checkedText[stage]);
}

void TLivePreview::CheckEditor(TBasicEditorForm& editor, unsigned shaderType, QString& checkedText)
{
    // The early returns without a context leave checkedText alone, so the same text is not skipped
    // later.
    if (!m_renderForm.ContextReady)
        return;
    const QString text = editor.Text();
    // An empty and a null QString compare equal, so isNull tells a text never checked from one
    // checked before.
    if (!checkedText.isNull() && text == checkedText)
        return;
    if (!m_renderForm.MakeCurrent())
        return;
    std::vector<TLogLineError> errors;
    try {
        errors = CheckShaderStage(shaderType, EncodeText(text, editor.Encoding).toStdString(),
                                  IncludeSearchOf(&editor, m_renderForm.ProjectFileName
                                                               ? m_renderForm.ProjectFileName()
                                                               : QString()));
    } catch (const EShadeforge&) {
        return; // no shaders in this OpenGL: F9 says so in the log
    }
    checkedText = text;
    std::vector<TErrorMark> marks;
    const int lineCount = editor.SynEdit->LineCount();
    for (const TLogLineError& error : errors)
        marks.push_back({std::min(error.Line, lineCount), DecodeText(error.Message)});
    editor.SynEdit->SetErrorMarks(std::move(marks));
}
