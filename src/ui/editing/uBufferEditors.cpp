/*
 * Keeps the editors of the canvas buffers, each a fragment-stage editor, and moves them between
 * pages of the stage editors' tab control and windows of their own. An editor's position in
 * m_editors is its buffer index: captions, edit signals and log tags are all worked out from it,
 * so removing one renumbers those behind it. m_docked decides where Place puts an editor, while
 * the code that takes one away looks at its actual parent. The tab control is used up to the
 * destructor, so the editors form must outlive this object.
 */
#include "ui/editing/uBufferEditors.h"

#include "core/uLogLine.h"
#include "gl/uCanvasBuffers.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/editing/uSynEdit.h"

#include <QApplication>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

TBufferEditorForm::TBufferEditorForm(QWidget* parent) : TBasicEditorForm(nullptr, parent)
{
    // Runs in this constructor's body because virtual calls made during the base constructor would
    // not reach the DefaultSource below.
    Initialize(ssFragment);
}

// The max keeps the brighter of the faded last frame and the new spot. At 0.98 per frame, a
// full-white pixel is down to about 0.30 after 60 frames.
QString TBufferEditorForm::DefaultSource() const
{
    // Channel 0 of a new buffer is its own last frame: a spot that leaves a fading trail, moving by itself
    // or following the pointer while the button is down.
    return QStringLiteral("void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
                          "{\n"
                          "    vec2 uv = fragCoord / iResolution.xy;\n"
                          "    vec4 last = texture(iChannel0, uv);\n"
                          "    vec2 path = 0.5 + 0.35 * vec2(cos(iTime * 2.0), sin(iTime * 3.0));\n"
                          "    vec2 at = iMouse.z > 0.0 ? iMouse.xy : path * iResolution.xy;\n"
                          "    float spot = smoothstep(20.0, 0.0, length(fragCoord - at));\n"
                          "    fragColor = max(last * 0.98, vec4(spot));\n"
                          "}\n");
}

TBufferEditors::TBufferEditors(TEditorsForm& editorsForm, QWidget* windowParent)
    : m_editorsForm(editorsForm), m_windowParent(windowParent)
{
    // Removing or adding a tab can also land here, not just a click. The docked test matters
    // because a floating editor's parent is m_windowParent, which is no tab page.
    connect(m_editorsForm.PageControl, &QTabWidget::currentChanged, this, [this](int page) {
        for (TBufferEditorForm* editor : m_editors)
            if (m_docked && m_editorsForm.PageControl->widget(page) == editor->parentWidget() && OnActivated)
                OnActivated(editor);
    });
}

TBufferEditors::~TBufferEditors()
{
    RemoveAll();
}

int TBufferEditors::IndexOf(const TBasicEditorForm* editor) const
{
    for (std::size_t i = 0; i < m_editors.size(); ++i)
        if (m_editors[i] == editor)
            return static_cast<int>(i);
    return -1;
}

TBufferEditorForm* TBufferEditors::Add()
{
    // At the limit nothing is created, and the caller gets nullptr.
    if (Count() >= TCanvasBuffers::MaxBuffers)
        return nullptr;
    auto* editor = new TBufferEditorForm(m_windowParent);
    editor->setWindowFlag(Qt::Window);
    editor->hide();
    // OnActivated is looked up when the call comes, so the owner may set it after editors were
    // added.
    editor->OnShowStageEditor = [this, editor](TShaderStage) {
        if (OnActivated)
            OnActivated(editor);
    };
    editor->OnSearchItemClick = [this](QAction* action) {
        if (OnSearchItemClick)
            OnSearchItemClick(action);
    };
    // Connected after construction, so the starting text is not reported as an edit. The index is
    // looked up at each change because a removal shifts it: after Remove(0) the editor that was 1
    // reports 0.
    connect(editor->SynEdit->document(), &QTextDocument::contentsChange, this,
            [this, editor](int, int removed, int added) {
                if (removed != 0 || added != 0)
                    emit TextEdited(IndexOf(editor));
            });
    // The order counts: UpdateCaptions reaches only listed editors, and Place takes the tab's
    // title from the Caption set there.
    m_editors.push_back(editor);
    UpdateCaptions();
    Place(editor);
    return editor;
}

void TBufferEditors::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    TBufferEditorForm* editor = m_editors[static_cast<std::size_t>(index)];
    // Leaves the list before its tab goes, so that the page change this may cause cannot report an
    // editor about to be deleted.
    m_editors.erase(m_editors.begin() + index);
    ReleaseFocus(editor);
    // A docked editor goes with its page.
    if (QWidget* page = editor->parentWidget(); page && !editor->isWindow()) {
        // removeTab only takes the page out of the control; deleting the page then deletes the
        // editor as its child.
        m_editorsForm.PageControl->removeTab(m_editorsForm.PageControl->indexOf(page));
        delete page;
    } else {
        delete editor;
    }
    UpdateCaptions();
}

void TBufferEditors::RemoveAll()
{
    // Goes from the end, so the editors still waiting keep their index and letter.
    while (Count() > 0)
        Remove(Count() - 1);
}

void TBufferEditors::Place(TBufferEditorForm* editor)
{
    if (!m_docked) {
        editor->setParent(m_windowParent, Qt::Window);
        editor->resize(640, 520);
        return;
    }
    // A page of its own after the stages' pages, as the stage editors sit on theirs.
    auto* page = new QWidget(m_editorsForm.PageControl);
    page->setObjectName(QStringLiteral("BufferEditorTS"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // Qt::Widget makes the editor a plain child, so isWindow() turns false, the mark by which the
    // other methods know a docked editor. Reparenting hides it, hence the show() at the end.
    editor->setParent(page, Qt::Widget);
    layout->addWidget(editor);
    m_editorsForm.PageControl->addTab(page, editor->Caption);
    editor->show();
}

void TBufferEditors::ReleaseFocus(TBufferEditorForm* editor)
{
    // The focus must not stay with a widget that leaves its window or goes.
    if (QWidget* focus = QApplication::focusWidget(); focus && editor->isAncestorOf(focus))
        focus->clearFocus();
    // A window remembers its own focus widget even while inactive and would hand the focus back to
    // it later.
    if (QWidget* focus = editor->window()->focusWidget(); focus && editor->isAncestorOf(focus))
        focus->clearFocus();
}

void TBufferEditors::Unplace(TBufferEditorForm* editor)
{
    ReleaseFocus(editor);
    QWidget* page = editor->parentWidget();
    // A floating editor has a parent too, m_windowParent, so the parent alone does not prove a
    // page. Without the isWindow() test that window would be deleted below.
    if (page && !editor->isWindow()) {
        const int tab = m_editorsForm.PageControl->indexOf(page);
        editor->hide();
        // Must come before the page is deleted, or the editor would go with it.
        editor->setParent(m_windowParent, Qt::Window);
        if (tab >= 0)
            m_editorsForm.PageControl->removeTab(tab);
        delete page;
    } else {
        editor->hide();
    }
}

void TBufferEditors::SetDocked(bool docked)
{
    if (docked == m_docked)
        return;
    // Every editor is taken out before the first is placed, with the flag switched in between
    // because Place reads it. The new tabs thus follow buffer order; editors that become floating
    // stay hidden until Show.
    for (TBufferEditorForm* editor : m_editors)
        Unplace(editor);
    m_docked = docked;
    for (TBufferEditorForm* editor : m_editors)
        Place(editor);
}

void TBufferEditors::Show(int index)
{
    if (index < 0 || index >= Count())
        return;
    TBufferEditorForm* editor = m_editors[static_cast<std::size_t>(index)];
    if (m_docked) {
        if (!m_editorsForm.isVisible())
            m_editorsForm.show();
        m_editorsForm.PageControl->setCurrentWidget(editor->parentWidget());
        if (m_editorsForm.isWindow())
            m_editorsForm.raise();
    } else {
        editor->show();
        editor->raise();
        editor->activateWindow();
    }
    // Needed even when docked, since selecting the page that is already current sends no signal.
    // When the page does change, OnActivated runs twice, so it must bear repeats.
    if (OnActivated)
        OnActivated(editor);
}

void TBufferEditors::ApplyLanguage()
{
    for (TBufferEditorForm* editor : m_editors)
        editor->ApplyLanguage();
    UpdateCaptions();
}

bool TBufferEditors::ShowLogLine(const QString& line)
{
    static const QString tag = QStringLiteral("[buffer ");
    const int at = line.indexOf(tag);
    // With "[buffer B]" at the start of the line, the letter is at 8, the bracket at 9, and the
    // letter gives index 1. Without the tag this position means nothing, so the test of at comes
    // first.
    const int letterAt = at + tag.size();
    if (at < 0 || letterAt + 1 >= line.size() || line[letterAt + 1] != u']')
        return false;
    const int index = line[letterAt].unicode() - 'A';
    if (index < 0 || index >= Count())
        return false;
    // The rest is a fragment shader's compiler line.
    const std::optional<TLogLineError> error = ParseLogLine("[frag]" + line.mid(letterAt + 2).toStdString());
    if (!error)
        return false;
    // Reached only once the line has parsed, so a line that returns false moves no window and the
    // caller can still treat it otherwise.
    Show(index);
    Editor(index)->ShowLine(error->Line, std::max(error->Column, 1));
    return true;
}

// Must run after each change of the list or the language. An editor not yet on a page gets only
// its caption, name and window title.
void TBufferEditors::UpdateCaptions()
{
    for (int i = 0; i < Count(); ++i) {
        TBufferEditorForm* editor = m_editors[static_cast<std::size_t>(i)];
        editor->Caption =
            WithName(NamedText("BUFFER_CAPTION", "Buffer %s"), QString(QChar(TCanvasBuffers::Letter(i))));
        editor->setObjectName(QStringLiteral("BufferEditorForm") + TCanvasBuffers::Letter(i));
        editor->setWindowTitle(editor->Caption);
        if (QWidget* page = editor->parentWidget(); page && !editor->isWindow())
            m_editorsForm.PageControl->setTabText(m_editorsForm.PageControl->indexOf(page), editor->Caption);
    }
}
