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

    const auto button = [this](const char* name, std::function<void()> TStartPage::*handler) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setAutoDefault(false);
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
    RecentLab->setBuddy(RecentLB);
    // One click opens, as the buttons above do, and so does Enter; the activation some styles add to a
    // click must not open the file a second time.
    const auto open = [this](QListWidgetItem* item) {
        if (!item || !OnOpenRecent || (m_opened.isValid() && m_opened.elapsed() < 500))
            return;
        m_opened.start();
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
    NewCanvasBt->setText(
        NamedText("START_NEW_CANVAS", "New &canvas: a fragment shader on the whole preview"));
    NewShadertoyBt->setText(
        NamedText("START_NEW_SHADERTOY", "New &Shadertoy shader: mainImage, iTime, iResolution"));
    NewSceneBt->setText(
        NamedText("START_NEW_SCENE", "New &3D scene: a lit sphere with a core-profile shader"));
    OpenModelBt->setText(NamedText("START_OPEN_MODEL", "Open &model..."));
    OpenBt->setText(NamedText("START_OPEN", "&Open a shader or project..."));
    RecentLab->setText(NamedText("START_RECENT", "&Recent projects and files:"));
}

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
    m_openFolder = file.absolutePath();
    return file.absoluteFilePath();
}

void TStartPage::ShowRecent(const QStringList& projects, const QStringList& files)
{
    RecentLB->clear();
    for (const QStringList* list : {&projects, &files})
        for (const QString& path : *list) {
            const QFileInfo info(path);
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
    ShowRecent(RecentProjects ? RecentProjects() : QStringList(),
               RecentFiles ? RecentFiles() : QStringList());
}
