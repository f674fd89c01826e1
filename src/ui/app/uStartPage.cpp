/*
 * Lays out a centred column of five buttons above a list of recent paths and passes each choice to
 * a std::function member that the owner assigns; the page opens nothing itself. The widgets are
 * created once in the constructor, which ends with ApplyLanguage because that call writes into
 * widgets that must already exist. The list is refilled on each show event from the two provider
 * callbacks. A path travels from there in the item's user data back out through OnOpenRecent.
 */
#include "ui/app/uStartPage.h"

#include "ui/common/uTextCodec.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TStartPage::TStartPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("StartPage");
    setAutoFillBackground(true);
    TitleLab = new QLabel(this);
    TitleLab->setObjectName("StartTitleLab");
    QFont title = TitleLab->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    TitleLab->setFont(title);
    TitleLab->setWordWrap(true);

    // The handler is a pointer to a member, read again at each click. Callbacks can therefore be
    // assigned or replaced after construction, and an empty one makes its button do nothing.
    const auto button = [this](const char* name, std::function<void()> TStartPage::*handler) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        // Half as tall again as the hint: 24 pixels become 24 * 3 / 2 = 36.
        b->setMinimumHeight(b->sizeHint().height() * 3 / 2);
        b->setStyleSheet("QPushButton { text-align: left; padding-left: 12px; }");
        connect(b, &QPushButton::clicked, this, [this, handler] {
            if (this->*handler)
                (this->*handler)();
        });
        return b;
    };
    NewCanvasBt = button("NewCanvasBt", &TStartPage::OnNewCanvas);
    NewShadertoyBt = button("NewShadertoyBt", &TStartPage::OnNewShadertoy);
    NewSceneBt = button("NewSceneBt", &TStartPage::OnNewScene);
    OpenModelBt = button("OpenModelBt", &TStartPage::OnOpenModel);
    OpenBt = button("OpenBt", &TStartPage::OnOpen);

    RecentLab = new QLabel(this);
    RecentLab->setObjectName("RecentLab");
    RecentLB = new QListWidget(this);
    RecentLB->setObjectName("RecentLB");
    // The buddy makes the mnemonic in the label's text move the focus to the list.
    RecentLab->setBuddy(RecentLB);
    // One click opens, as the buttons above do, and so does Enter; the activation some styles add to a
    // click must not open the file a second time.
    const auto open = [this](QListWidgetItem* item) {
        // The timer is invalid until the first open, so that one passes. A click at 0 ms followed
        // by an activation at 10 ms opens once; the 500 ms hold for the whole list, not per item.
        if (!item || !OnOpenRecent || (m_opened.isValid() && m_opened.elapsed() < 500))
            return;
        m_opened.start();
        // The path is copied out of the item before the call, so the callback may refill the list,
        // which deletes the item.
        OnOpenRecent(item->data(Qt::UserRole).toString());
    };
    connect(RecentLB, &QListWidget::itemClicked, this, open);
    connect(RecentLB, &QListWidget::itemActivated, this, open);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addStretch(1);
    column->addWidget(TitleLab);
    for (QPushButton* b : {NewCanvasBt, NewShadertoyBt, NewSceneBt, OpenModelBt, OpenBt})
        column->addWidget(b);
    column->addSpacing(8);
    column->addWidget(RecentLab);
    // The list takes three of the five stretch shares. While it is hidden, the equal stretches
    // above and below centre the buttons.
    column->addWidget(RecentLB, 3);
    column->addStretch(1);
    // The items keep a readable width in a wide preview, centred.
    auto* row = new QHBoxLayout(this);
    row->addStretch(1);
    row->addLayout(column, 4);
    row->addStretch(1);
    ApplyLanguage();
}

void TStartPage::ApplyLanguage()
{
    TitleLab->setText(NamedText("START_TITLE", "Start with a moving picture"));
    // Short captions keep the page narrow on small screens; the hints say what each item makes.
    const struct {
        QPushButton* Button;
        const char* Name;
        const char* Caption;
        const char* HintName;
        const char* Hint;
    } items[] = {
        {NewCanvasBt, "START_NEW_CANVAS", "New &canvas", "START_NEW_CANVAS_HINT",
         "A fragment shader on the whole preview, running live"},
        {NewShadertoyBt, "START_NEW_SHADERTOY", "New &Shadertoy shader", "START_NEW_SHADERTOY_HINT",
         "mainImage with iTime and iResolution, as on the site"},
        {NewSceneBt, "START_NEW_SCENE", "New &3D scene", "START_NEW_SCENE_HINT",
         "A lit sphere drawn by a core-profile Blinn-Phong shader pair"},
        {OpenModelBt, "START_OPEN_MODEL", "Open &model...", "START_OPEN_MODEL_HINT",
         "A model file of your own, lit by the same shader pair"},
        {OpenBt, "START_OPEN", "&Open...", "START_OPEN_HINT", "A shader, shader program or project file"},
    };
    for (const auto& item : items) {
        item.Button->setText(NamedText(item.Name, item.Caption));
        item.Button->setToolTip(NamedText(item.HintName, item.Hint));
    }
    RecentLab->setText(NamedText("START_RECENT", "&Recent projects and files:"));
}

// Runs a modal dialog and returns an absolute path, or an empty string when it is cancelled.
QString TStartPage::ChooseFileToOpen()
{
    QFileDialog dialog(this);
    dialog.setObjectName("StartOpenDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({NamedText("START_OPEN_FILTER", "Shaders and projects") +
                               " (*.frag *.vert *.geo *.geom *.glsl *.spr *.txt)",
                           NamedText("ALL_FILES", "All files") + " (*)"});
    if (!m_openFolder.isEmpty())
        dialog.setDirectory(m_openFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QFileInfo file(dialog.selectedFiles().first());
    // Changed only by an accepted choice and kept in memory, so the next dialog starts in the
    // folder of the last picked file.
    m_openFolder = file.absolutePath();
    return file.absoluteFilePath();
}

// Paths are listed as given, without a check that they exist; one that is in both lists appears
// twice. With no paths, the label and the list hide together.
void TStartPage::ShowRecent(const QStringList& projects, const QStringList& files)
{
    RecentLB->clear();
    for (const QStringList* list : {&projects, &files})
        for (const QString& path : *list) {
            const QFileInfo info(path);
            // The parent argument appends the item and gives the list ownership. Passing both
            // values in one arg call keeps a "%2" in a file name from being taken as a
            // placeholder.
            auto* item = new QListWidgetItem(
                QString("%1  (%2)").arg(info.fileName(), QDir::toNativeSeparators(info.path())), RecentLB);
            item->setData(Qt::UserRole, path);
            item->setToolTip(path);
        }
    RecentLab->setVisible(RecentLB->count() > 0);
    RecentLB->setVisible(RecentLB->count() > 0);
}

void TStartPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A provider that is not set counts as an empty list.
    ShowRecent(RecentProjects ? RecentProjects() : QStringList(),
               RecentFiles ? RecentFiles() : QStringList());
}
