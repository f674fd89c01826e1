/*
 * Turns typed function prototypes into functions for the language database in two steps. The parse
 * button reads the input into m_functions, expands generic types and shows the result as a tree;
 * OK then hands that list over without reading the input again. A failed parse empties the list,
 * and so does each opening of the window, so OK passes on the outcome of the latest parse since
 * then.
 */
#include "ui/settings/uParseStringForm.h"

#include "core/language/uDeclarationParser.h"
#include "core/language/uglslData.h"
#include "ui/common/uTextCodec.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

// The character column of a 1-based byte position within a line the parser read as UTF-8 bytes.
int ColumnOfPosition(const QString& line, int position)
{
    // For the line "é(" and position 3, the byte offset is 2, which covers the two bytes of "é",
    // so the column is 1. Positions below 1 give column 0, and those past the end give the line's
    // length.
    const std::string bytes = ToBytes(line);
    const std::size_t offset = std::min(static_cast<std::size_t>(std::max(position - 1, 0)), bytes.size());
    // Parsing stops only at a character of the ASCII range or at the line's end, so the bytes before
    // the position are whole characters.
    return static_cast<int>(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(offset)).size());
}

} // namespace

TParseStringForm::TParseStringForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ParseStringForm");
    resize(640, 560);

    StringRE = new QPlainTextEdit(this);
    StringRE->setObjectName("StringRE");
    StringRE->setLineWrapMode(QPlainTextEdit::NoWrap);
    StringRE->setTabChangesFocus(true);
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    StringRE->setFont(fixed);
    ParseStringBt = new QPushButton(this);
    ParseStringBt->setObjectName("ParseStringBt");
    FunctionTreeTV = new QTreeWidget(this);
    FunctionTreeTV->setObjectName("FunctionTreeTV");
    FunctionTreeTV->setHeaderHidden(true);
    FunctionTreeTV->setColumnCount(1);
    FunctionTreeTV->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FunctionTreeTV->header()->setStretchLastSection(false);
    OKBt = new QPushButton(this);
    OKBt->setObjectName("OKBt");
    AbortBt = new QPushButton(this);
    AbortBt->setObjectName("AbortBt");
    // Return belongs to the input; only a click merges.
    for (QPushButton* button : {ParseStringBt, OKBt, AbortBt})
        button->setAutoDefault(false);

    auto* parseRow = new QHBoxLayout;
    parseRow->addStretch();
    parseRow->addWidget(ParseStringBt);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(OKBt);
    closeRow->addWidget(AbortBt);
    auto* main = new QVBoxLayout(this);
    main->addWidget(StringRE, 2);
    main->addLayout(parseRow);
    main->addWidget(FunctionTreeTV, 3);
    main->addLayout(closeRow);

    // The preview is rebuilt after a failure too: the list is empty by then, so the tree loses the
    // functions of an earlier parse.
    connect(ParseStringBt, &QPushButton::clicked, this, [this] {
        if (ParseDeclarations())
            ExpandGenericTypes();
        ShowPreview();
    });
    connect(OKBt, &QPushButton::clicked, this, [this] {
        MergeIntoDatabase();
        accept();
    });
    connect(AbortBt, &QPushButton::clicked, this, &QDialog::reject);

    ApplyLanguage();
}

void TParseStringForm::ApplyLanguage()
{
    setWindowTitle(StringText(96, "ParseStringForm"));
    ParseStringBt->setText(StringText(96, "ParseStringBt"));
    OKBt->setText(StringText(33, "OKBt"));
    AbortBt->setText(StringText(34, "AbortBt"));
}

bool TParseStringForm::ParseDeclarations()
{
    // Empty lines are kept by the split, so an index into byteLines is also the number of the text
    // block, and result.Line can be looked up in the document below.
    const QStringList lines = StringRE->toPlainText().split(u'\n');
    std::vector<std::string> byteLines;
    byteLines.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines)
        byteLines.push_back(ToBytes(line));
    // The leading :: picks the free parser function; without it the name would resolve to this
    // method.
    const TDeclarationParseResult result = ::ParseDeclarations(byteLines, m_functions);
    if (result.Ok())
        return true;

    const QTextBlock block = StringRE->document()->findBlockByNumber(result.Line);
    if (block.isValid()) {
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + ColumnOfPosition(block.text(), result.Position));
        StringRE->setTextCursor(cursor);
    }
    StringRE->setFocus();
    ShowParseError(result.Code);
    // Drops what was read before the faulty line, so that OK cannot merge half of the input.
    m_functions.Clear();
    return false;
}

void TParseStringForm::ShowParseError(int code)
{
    // A negative number means the code has no message in the string table, and a fixed text stands
    // in.
    const std::int32_t number = DeclarationErrorStringNumber(code);
    const QString text =
        number < 0 ? QStringLiteral("UNKNOWN") : DecodeText(GetGlslData().Strings.GetText(number));
    QMessageBox::critical(this, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

void TParseStringForm::ExpandGenericTypes()
{
    ::ExpandGenericTypes(m_functions, GetGlslData().Types);
}

void TParseStringForm::ShowPreview()
{
    // Clearing deletes the old nodes, since the tree owns them. The new ones hold only copied
    // text, so later changes to m_functions do not reach the tree until this runs again.
    FunctionTreeTV->clear();
    for (const auto& function : m_functions) {
        auto* functionNode = new QTreeWidgetItem(FunctionTreeTV, {DecodeText(function->Declaration())});
        for (const auto& overload : function->Items) {
            auto* overloadNode = new QTreeWidgetItem(functionNode, {DecodeText(overload->DisplayText())});
            for (const auto& parameter : overload->Items)
                new QTreeWidgetItem(overloadNode, {DecodeText(parameter->DisplayText())});
        }
    }
    FunctionTreeTV->expandAll();
}

void TParseStringForm::MergeIntoDatabase()
{
    ::MergeIntoDatabase(m_functions, GetGlslData().Functions);
}

void TParseStringForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimized window is
    // restored, and must not wipe the input. A real opening starts empty, so functions merged the
    // last time are not merged again.
    if (event->spontaneous())
        return;
    StringRE->clear();
    FunctionTreeTV->clear();
    m_functions.Clear();
    StringRE->setFocus();
}
