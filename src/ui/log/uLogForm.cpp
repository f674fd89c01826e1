/*
 * Shows log lines in a list, stamps them with the time, and links those that parse as errors to
 * the shader editors. Text enters through AddLogEntry, directly or by way of the function
 * LogHandler returns; the finished line is put in the list and then parsed, and a parsed error
 * goes to the MarkStageLine callback. A double click reads the line back from the list, parses it
 * again and calls ShowStageLine or ShowOtherLine. Saving also reads the item texts back. The
 * callbacks may be unset, so each is tested before its call.
 */
#include "ui/log/uLogForm.h"

#include "core/uLogLine.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLayout>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QStyledItemDelegate>
#include <QTime>
#include <QVBoxLayout>

namespace {

// Each line on the list's or the selection's colour, black, or red when it mentions an error.
class TLogLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the whole item without the base class. The colour test is a plain substring match, so
    // "0 errors" is red as well.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        const bool selected = option.state & QStyle::State_Selected;
        // The view's painter serves the other items too; without save and restore the pen and font
        // set here would carry over to them.
        painter->save();
        painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(text.contains(u"error", Qt::CaseInsensitive) ? Qt::red : Qt::black);
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(5, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          text);
        painter->restore();
    }
    // The 10 extra pixels are the 5 that paint leaves on the left and as many on the right. The
    // height is the same for every line, which setUniformItemSizes relies on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 10,
                TLogForm::LineHeight};
    }
};

} // namespace

TLogForm::TLogForm(QWidget* parent) : QWidget(parent)
{
    setObjectName("LogForm");
    setWindowTitle("Log");
    resize(600, 200);

    LogLB = new QListWidget(this);
    LogLB->setObjectName("LogLB");
    LogLB->setSelectionMode(QAbstractItemView::SingleSelection);
    LogLB->setUniformItemSizes(true);
    // The view does not take ownership of a delegate, so the list is also made its parent and
    // deletes it.
    LogLB->setItemDelegate(new TLogLineDelegate(LogLB));
    LogLB->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // miss them.
    LogLB->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LogLB);

    LogPopup = new QMenu(this);
    LogPopup->setObjectName("LogPopup");
    SaveEntryItem = LogPopup->addAction(QString(), this, &TLogForm::SaveEntry);
    SaveEntryItem->setObjectName("SaveEntryItem");
    SaveAllItem = LogPopup->addAction(QString(), this, &TLogForm::SaveAll);
    SaveAllItem->setObjectName("SaveAllItem");
    LogPopup->addSeparator();
    ClearLogItem = LogPopup->addAction(QString(), this, &TLogForm::ClearLog);
    ClearLogItem->setObjectName("ClearLogItem");
    connect(LogLB, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { LogPopup->popup(LogLB->viewport()->mapToGlobal(position)); });

    // Gives the three actions their texts, so it has to run after they are created.
    ApplyLanguage();
}

void TLogForm::ApplyLanguage()
{
    SaveEntryItem->setText(StringText(134, "SaveEntryItem"));
    SaveAllItem->setText(StringText(135, "SaveAllItem"));
    ClearLogItem->setText(StringText(136, "ClearLogItem"));
}

void TLogForm::Undock(const TFormPlacement& placement, bool applyVisibility)
{
    // Read before the form is detached: setParent and setWindowFlags both hide a widget, and
    // isVisible would then give false.
    const bool visible = applyVisibility ? placement.Visible : isVisible();
    if (parentWidget()) {
        if (parentWidget()->layout())
            parentWidget()->layout()->removeWidget(this);
        setParent(nullptr);
    }
    setWindowFlags(Qt::Window);
    SetFormPlacement(*this, placement, false);
    setVisible(visible);
}

// The panel must already have a layout, as it is used untested; adding the form there makes the
// panel its parent. The final show is needed because changing window flags hides the widget.
void TLogForm::Dock(QWidget* logPanel)
{
    setWindowFlags(Qt::Widget);
    logPanel->layout()->addWidget(this);
    show();
}

// --- lines ------------------------------------------------------------------------------------------

namespace {

// The desktop's long time format without the time zone ("t"), which a bare time does not have.
QString TimeFormat()
{
    const QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    QString withoutZone;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        // A "t" inside quotes is literal text and stays. For example, "HH:mm:ss t" becomes
        // "HH:mm:ss " and, trimmed, "HH:mm:ss".
        if (!quoted && c == u't')
            continue;
        withoutZone += c;
    }
    return withoutZone.trimmed();
}

// Whether `text` starts with a time as the log writes it, then ": ".
bool CarriesTimeStamp(const QString& text)
{
    // The blank after the colon keeps the colons within the time from matching: "10:15:30: done"
    // gives 8 and the stamp "10:15:30". No match (-1) and an empty stamp (0) are both turned down.
    const qsizetype end = text.indexOf(u": ");
    if (end <= 0)
        return false;
    const QString stamp = text.left(end);
    const QTime time = QLocale::system().toTime(stamp, TimeFormat());
    // Parsing alone is not enough; the time must also format back to exactly the same text.
    return time.isValid() && TLogForm::TimeStamp(time) == stamp;
}

} // namespace

QString TLogForm::TimeStamp(const QTime& time)
{
    return QLocale::system().toString(time, TimeFormat());
}

std::string TLogForm::StageTag(const TglShaderObject* sender)
{
    return sender ? ShaderStageTag(sender->ShaderType()) : "[shader] ";
}

void TLogForm::AddLogEntry(const QString& text)
{
    // One line, one time: a blank text adds no line, and a text that comes with its time keeps it.
    if (text.trimmed().isEmpty())
        return;
    const QString line = CarriesTimeStamp(text) ? text : TimeStamp(QTime::currentTime()) + ": " + text;
    LogLB->addItem(line);
    // The newest line becomes the selected one, so SaveEntry acts on it until another is chosen.
    LogLB->setCurrentRow(LogLB->count() - 1);
    LogLB->scrollToItem(LogLB->currentItem());
    AddErrorMark(line);
}

void TLogForm::AddLogEntry(const std::string& text)
{
    AddLogEntry(DecodeText(text));
}

// The returned function holds a plain pointer to this form and must not be called after the form
// is gone.
TglLogHandler TLogForm::LogHandler()
{
    return [this](const TglShaderObject* sender, const std::string& line) {
        AddLogEntry(StageTag(sender) + line);
    };
}

// Clears the marks of the stages from ssVertex to ssGeometry; the lines in the log stay.
void TLogForm::BeginCompile()
{
    if (!ClearStageMarks)
        return;
    for (TShaderStage stage = ssVertex; stage <= ssGeometry; ++stage)
        ClearStageMarks(stage);
}

// Takes the stage from the line's text, not from a sender, so lines added as plain text can set
// marks too.
void TLogForm::AddErrorMark(const QString& line)
{
    const std::optional<TLogLineError> error = ParseLogLine(ToBytes(line));
    if (error && MarkStageLine)
        MarkStageLine(error->Stage, error->Line, DecodeText(error->Message));
}

QStringList TLogForm::Lines() const
{
    QStringList lines;
    for (int row = 0; row < LogLB->count(); ++row)
        lines << LogLB->item(row)->text();
    return lines;
}

// Gives the row, counted from 0, or -1 when nothing is selected.
int TLogForm::SelectedLine() const
{
    const QList<QListWidgetItem*> selected = LogLB->selectedItems();
    return selected.isEmpty() ? -1 : LogLB->row(selected.first());
}

bool TLogForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LogLB->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Any button selects the line under the pointer; a press below the last line changes nothing.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = LogLB->indexAt(mouse->position().toPoint());
            if (index.isValid())
                LogLB->setCurrentRow(index.row());
            // Consuming the press keeps the list's own mouse handling from running, so the
            // selection changes only as set above.
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The press before it has selected the line; a double click that comes alone selects it here.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = LogLB->indexAt(mouse->position().toPoint());
            if (index.isValid())
                LogLB->setCurrentRow(index.row());
            if (mouse->button() == Qt::LeftButton)
                JumpToError();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TLogForm::JumpToError()
{
    const int row = SelectedLine();
    if (row < 0)
        return;
    const QString text = LogLB->item(row)->text();
    const std::optional<TLogLineError> error = ParseLogLine(ToBytes(text));
    // A column below 1 is raised to 1, so 0 becomes 1. A parsed error without a ShowStageLine
    // callback does nothing; it is not passed to ShowOtherLine.
    if (error && ShowStageLine)
        ShowStageLine(error->Stage, error->Line, std::max(error->Column, 1));
    else if (!error && ShowOtherLine)
        ShowOtherLine(text);
}

// --- saving -----------------------------------------------------------------------------------------

QString TLogForm::AskFileName()
{
    QFileDialog dialog(this);
    dialog.setObjectName("SaveDialog");
    PrepareSaveDialog(dialog, StringText(137, ""));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString name = dialog.selectedFiles().first();
    // "run" becomes "run.txt" and "run.log" becomes "run.log.txt", while "run.TXT" stays as it is.
    if (!name.endsWith(".txt", Qt::CaseInsensitive))
        name += ".txt";
    return name;
}

void TLogForm::WriteTextFile(const QByteArray& bytes)
{
    QString name = AskFileName();
    // Checks the name with its ending already added. Yes leaves the loop to write, No asks for
    // another name and checks that too, Abort or Escape gives up; a cancelled dialog returns an
    // empty name, which also ends the loop.
    while (!name.isEmpty() && QFileInfo::exists(name)) {
        QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                        WithName(StringText(113, "%s exists. Overwrite?"), name),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort, this);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Abort);
        const int answer = box.exec();
        if (answer == QMessageBox::Yes)
            break;
        if (answer != QMessageBox::No)
            return;
        name = AskFileName();
    }
    if (name.isEmpty())
        return;
    QSaveFile file(name);
    // QSaveFile replaces the target only on commit, so after a failed or short write an existing
    // file keeps its old content.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return;
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    WithName(StringText(120, "The file %s could not be read or written."), name) + "\n" +
                        file.errorString(),
                    QMessageBox::Ok, this);
    box.exec();
}

void TLogForm::SaveEntry()
{
    const int row = SelectedLine();
    if (row >= 0)
        WriteTextFile(LogLB->item(row)->text().toUtf8());
}

void TLogForm::SaveAll()
{
    if (SelectedLine() < 0)
        return;
    QByteArray bytes;
    // Each line gets a line end, the last included: "a" and "b" give "a\r\nb\r\n". SaveEntry
    // writes its single line without one.
    for (const QString& line : Lines())
        bytes += line.toUtf8() + "\r\n";
    WriteTextFile(bytes);
}

// Empties the list only; marks already set in the editors are left to BeginCompile.
void TLogForm::ClearLog()
{
    LogLB->clear();
}
