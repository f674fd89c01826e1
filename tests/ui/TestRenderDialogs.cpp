// The render window's dialogs driven with real clicks and keys: the texture dialog on a real GL context
// with real image files, the new-object dialog and the post-processing size dialog.
#include "UiTest.h"

#include "core/language/uUtils.h"
#include "support/TempDir.h"
#include "ui/render/uNewObjectForm.h"
#include "ui/render/uPostProcessingSettingsForm.h"
#include "ui/render/uTextureForm.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QPushButton>

namespace {

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

void SaveImage(const std::filesystem::path& path, QColor colour)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(Q(path), "PNG"));
}

void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Answers the next open-picture dialog with `file` typed into its name field; keeps its filters.
void ChooseFile(const std::filesystem::path& file, QStringList* filters = nullptr)
{
    WhenModal<QFileDialog>([file, filters](QFileDialog* dialog) {
        if (filters)
            *filters = dialog->nameFilters();
        auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameEdit, nullptr);
        // The dialog is reused: the list still selects the last file, and its folder loads in the
        // background; the answer stands once the dialog reports it as its choice.
        dialog->selectFile(Q(file));
        nameEdit->setText(Q(file));
        WaitUntil([&] { return dialog->selectedFiles().value(0) == Q(file); }, 5000);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

// While it lives, closes every message box that shows with its OK, keeping what each showed; with
// `allDialogs` it rejects every other modal dialog as well.
class ModalCatcher {
public:
    explicit ModalCatcher(bool allDialogs = false)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, allDialogs] {
            QWidget* window = QApplication::activeModalWidget();
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!window || (!box && !allDialogs))
                return;
            Classes.push_back(window->metaObject()->className());
            if (box && box->button(QMessageBox::Ok)) {
                Texts.push_back(box->text());
                Icons.push_back(box->icon());
                Buttons.push_back(box->standardButtons());
                box->button(QMessageBox::Ok)->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
                dialog->reject();
            }
        });
        m_timer.start();
    }
    std::vector<QString> Classes;
    std::vector<QString> Texts;
    std::vector<QMessageBox::Icon> Icons;
    std::vector<QMessageBox::StandardButtons> Buttons;

private:
    QTimer m_timer;
};

// A texture dialog whose textures live in a real GL context that the dialog makes current itself.
class TextureDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        surface.create();
        ASSERT_TRUE(context.create());
        form = std::make_unique<TTextureForm>();
        form->MakeContextCurrent = [this] {
            ++contextRequests;
            context.makeCurrent(&surface);
        };
    }
    void TearDown() override
    {
        if (form)
            form->close();
        form.reset();
    }

    TglTextureList& List() { return form->TextureList(); }
    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < form->TextureLB->count(); ++i)
            lines << form->TextureLB->item(i)->text();
        return lines;
    }
    int SelectedLine() const
    {
        const auto selected = form->TextureLB->selectedItems();
        return selected.isEmpty() ? -1 : form->TextureLB->row(selected.first());
    }
    void ClickLine(int line)
    {
        QListWidget* list = form->TextureLB;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(line)).center());
        ASSERT_EQ(SelectedLine(), line);
    }
    // Fills slots through the list itself, the way a project is read.
    void LoadDirectly(int number, const std::filesystem::path& file)
    {
        ASSERT_TRUE(context.makeCurrent(&surface));
        ASSERT_TRUE(List().LoadSlot(number, file, false));
    }

    TempDir dir;
    QOffscreenSurface surface;
    QOpenGLContext context;
    int contextRequests = 0;
    std::unique_ptr<TTextureForm> form;
};

} // namespace

// The property editor's use: preselect a slot, run the dialog modally, read the choice after OK.
TEST_F(TextureDialog, PickerPreselectsTheSlotAndReturnsTheChosenLineLessOne)
{
    SaveImage(dir / "a.png", Qt::red);
    List().AddSlot();
    List().AddSlot();
    LoadDirectly(0, dir / "a.png");
    struct Case {
        const char* name;
        int preset;
        int expectedLine; // selected at show
        int clickLine;    // -1: none
        bool ok;
        int expectedNumber;
    };
    const Case cases[] = {
        {"slot beyond the list selects nothing; OK gives -2", 3, -1, -1, true, -2},
        {"no texture preselected, a slot chosen", -1, 0, 2, true, 1},
        {"slot preselected, the no-texture line chosen", 1, 2, 0, true, -1},
        {"Abort closes with the selection as well", 0, 1, 2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->SelectedNumber = c.preset;
        int lineAtShow = -2;
        QStringList linesAtShow;
        WhenModal<TTextureForm>([&](TTextureForm*) {
            lineAtShow = SelectedLine();
            linesAtShow = Lines();
            if (c.clickLine >= 0)
                ClickLine(c.clickLine);
            Click(c.ok ? form->OKBt : form->AbortBt);
        });
        const int result = form->exec();
        EXPECT_EQ(result, c.ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(lineAtShow, c.expectedLine);
        EXPECT_EQ(linesAtShow, QStringList({"[ - no texture - ]", Q(dir / "a.png"), "[ - empty - ]"}));
        EXPECT_EQ(form->SelectedNumber, c.expectedNumber);
    }
    EXPECT_EQ(form->windowTitle(), "Texture");
    EXPECT_GE(form->minimumSize().width(), 385);
    EXPECT_GE(form->minimumSize().height(), 199);
}

TEST_F(TextureDialog, ButtonsAddLoadAndDeleteSlots)
{
    SaveImage(dir / "a.png", Qt::red);
    SaveImage(dir / "b.png", Qt::blue);
    std::vector<int> deleted;
    QObject::connect(form.get(), &TTextureForm::SlotDeleted, [&](int number) { deleted.push_back(number); });
    ASSERT_TRUE(ShowActive(*form));
    EXPECT_EQ(form->AddTextureBt->text(), "Add texture");

    Click(form->AddTextureBt);
    Click(form->AddTextureBt);
    Click(form->AddTextureBt);
    EXPECT_EQ(List().Count(), 3);
    EXPECT_EQ(SelectedLine(), 3);
    EXPECT_EQ(Lines(),
              QStringList({"[ - no texture - ]", "[ - empty - ]", "[ - empty - ]", "[ - empty - ]"}));

    // Loading needs the render context, which the dialog makes current itself.
    context.doneCurrent();
    const int requestsBefore = contextRequests;
    ClickLine(1);
    QStringList filters;
    ChooseFile(dir / "a.png", &filters);
    Click(form->LoadTextureBt);
    EXPECT_EQ(filters.value(0), "All (*.png *.jpg *.jpeg *.bmp)");
    EXPECT_EQ(filters.size(), 5);
    ClickLine(2);
    ChooseFile(dir / "b.png");
    Click(form->LoadTextureBt);
    EXPECT_GT(contextRequests, requestsBefore);
    ASSERT_NE(List().Texture(0), nullptr);
    ASSERT_NE(List().Texture(1), nullptr);
    EXPECT_EQ(List().Texture(1)->FileName(), dir / "b.png");
    EXPECT_EQ(Lines(),
              QStringList({"[ - no texture - ]", Q(dir / "a.png"), Q(dir / "b.png"), "[ - empty - ]"}));
    const GLuint deletedId = List().Texture(0)->ID();

    // Load on the no-texture line asks for a file for a new slot; cancelled, it adds none.
    {
        ModalCatcher modals(true);
        ClickLine(0);
        Click(form->LoadTextureBt);
        QTest::qWait(100);
        EXPECT_EQ(modals.Classes, std::vector<QString>({"QFileDialog"}));
        EXPECT_EQ(List().Count(), 3);
    }

    // Deleting slot 0 frees its texture and moves the later slots down one.
    ClickLine(1);
    Click(form->DelTextureBt);
    EXPECT_EQ(deleted, std::vector<int>({0}));
    ASSERT_EQ(List().Count(), 2);
    EXPECT_EQ(List().Texture(0)->FileName(), dir / "b.png");
    EXPECT_EQ(Lines(), QStringList({"[ - no texture - ]", Q(dir / "b.png"), "[ - empty - ]"}));
    EXPECT_EQ(SelectedLine(), 1);
    ASSERT_TRUE(context.makeCurrent(&surface));
    EXPECT_FALSE(glIsTexture(deletedId));

    // The no-texture line is no slot: nothing to delete.
    ClickLine(0);
    Click(form->DelTextureBt);
    EXPECT_EQ(List().Count(), 2);
    EXPECT_EQ(deleted.size(), 1u);

    // The last line deleted, the selection moves up to the line before.
    ClickLine(2);
    Click(form->DelTextureBt);
    EXPECT_EQ(deleted, std::vector<int>({0, 1}));
    EXPECT_EQ(List().Count(), 1);
    EXPECT_EQ(SelectedLine(), 1);
}

// Without a slot selected, Load puts the file into a new slot at the end; a file that cannot be read
// leaves no slot behind.
TEST_F(TextureDialog, LoadWithoutASelectedSlotAddsOne)
{
    SaveImage(dir / "a.png", Qt::red);
    SaveImage(dir / "b.png", Qt::blue);
    WriteFileAtomically(dir / "broken.png", "these bytes are no picture");
    List().AddSlot();
    LoadDirectly(0, dir / "a.png");
    form->SelectedNumber = -2; // as the dialog keeps it after it was closed with no line selected
    ASSERT_TRUE(ShowActive(*form));
    ASSERT_EQ(SelectedLine(), -1);

    ChooseFile(dir / "b.png");
    Click(form->LoadTextureBt);
    ASSERT_EQ(List().Count(), 2);
    ASSERT_NE(List().Texture(1), nullptr);
    EXPECT_EQ(List().Texture(1)->FileName(), dir / "b.png");
    EXPECT_EQ(Lines(), QStringList({"[ - no texture - ]", Q(dir / "a.png"), Q(dir / "b.png")}));
    EXPECT_EQ(SelectedLine(), 2);

    // The no-texture line, which a picker for an object without texture selects, adds one too.
    {
        ModalCatcher boxes;
        ClickLine(0);
        ChooseFile(dir / "broken.png");
        Click(form->LoadTextureBt);
        EXPECT_EQ(boxes.Texts.size(), 1u);
    }
    EXPECT_EQ(List().Count(), 2);
    EXPECT_EQ(Lines(), QStringList({"[ - no texture - ]", Q(dir / "a.png"), Q(dir / "b.png")}));
}

TEST_F(TextureDialog, ABrokenImageShowsTheErrorAndKeepsTheSlotsTexture)
{
    SaveImage(dir / "a.png", Qt::red);
    WriteFileAtomically(dir / "broken.png", "these bytes are no picture");
    List().AddSlot();
    LoadDirectly(0, dir / "a.png");
    const GLuint id = List().Texture(0)->ID();
    ASSERT_TRUE(ShowActive(*form));

    ModalCatcher boxes;
    ClickLine(1);
    ChooseFile(dir / "broken.png");
    Click(form->LoadTextureBt);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_TRUE(boxes.Texts[0].startsWith("[TextureForm] ")) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains("broken.png"));
    EXPECT_EQ(boxes.Icons[0], QMessageBox::Critical);
    EXPECT_EQ(boxes.Buttons[0], QMessageBox::StandardButtons(QMessageBox::Ok));
    ASSERT_NE(List().Texture(0), nullptr);
    EXPECT_EQ(List().Texture(0)->ID(), id);
    EXPECT_EQ(Lines(), QStringList({"[ - no texture - ]", Q(dir / "a.png")}));
}

// A project block naming a directory and a missing image: both give empty slots without a message, the
// numbering stays, and the list shows images of the project's folder by their own names.
TEST_F(TextureDialog, ProjectBlockWithADirectoryAndAMissingImageIsSilent)
{
    const std::filesystem::path folder = dir / "project" / "texture";
    std::filesystem::create_directories(folder / "sub.png");
    SaveImage(folder / "c.png", Qt::green);
    TMemoryStream block;
    WriteInt(100, block);
    WriteInt(3, block);
    WriteString("sub.png", block);
    WriteString("gone.png", block);
    WriteString("c.png", block);
    block.SetPosition(0);

    ModalCatcher boxes;
    ASSERT_TRUE(context.makeCurrent(&surface));
    List().ReadTextureBlock(block, folder.string() + "/");
    QTest::qWait(100);
    EXPECT_TRUE(boxes.Texts.empty());
    ASSERT_EQ(List().Count(), 3);
    EXPECT_EQ(List().Texture(0), nullptr);
    EXPECT_EQ(List().Texture(1), nullptr);
    ASSERT_TRUE(ShowActive(*form));
    EXPECT_EQ(Lines(), QStringList({"[ - no texture - ]", "[ - empty - ]", "[ - empty - ]", "c.png"}));
}

TEST_F(TextureDialog, ALoadedImageIsCopiedIntoTheTextureFolderUnderAFreeName)
{
    const std::filesystem::path folder = dir / "project" / "texture";
    std::filesystem::create_directories(folder);
    SaveImage(dir / "wood.png", Qt::darkYellow);
    WriteFileAtomically(folder / "wood.png", "older");
    WriteFileAtomically(folder / "wood(2).png", "older still");
    List().TextureFolder = folder.string() + "/";
    ASSERT_TRUE(ShowActive(*form));

    Click(form->AddTextureBt);
    ChooseFile(dir / "wood.png");
    Click(form->LoadTextureBt);
    ASSERT_NE(List().Texture(0), nullptr);
    EXPECT_EQ(List().Texture(0)->FileName(), folder / "wood(3).png");
    EXPECT_EQ(ReadFileBytes(folder / "wood(3).png"), ReadFileBytes(dir / "wood.png"));
    EXPECT_EQ(ReadFileBytes(folder / "wood.png"), "older");
    EXPECT_EQ(Lines(), QStringList({"[ - no texture - ]", "wood(3).png"}));
}

namespace {

class NewObjectDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        surface.create();
        ASSERT_TRUE(context.create());
        form.MakeContextCurrent = [this] { context.makeCurrent(&surface); };
    }
    // Opens the dialog modally, moves down `downs` items with the arrow key and presses OK.
    int Choose(int downs, int* indexAtShow)
    {
        WhenModal<TNewObjectForm>([this, downs, indexAtShow](TNewObjectForm*) {
            *indexAtShow = form.ObjTypeCB->currentIndex();
            // The fixed-size window stays wide enough for its caption.
            EXPECT_GE(form.width(), 260);
            form.ObjTypeCB->setFocus();
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(form.ObjTypeCB, Qt::Key_Down);
            Click(form.OKBt);
        });
        return form.exec();
    }

    QOffscreenSurface surface;
    QOpenGLContext context;
    TNewObjectForm form;
};

} // namespace

TEST_F(NewObjectDialog, OkCreatesTheChosenKindAndTheSeparatorNothing)
{
    EXPECT_EQ(form.ObjTypeCB->count(), 7);
    struct Case {
        int downs;
        std::uint8_t kind; // okNone: nothing created
    };
    // Each run starts at "Plane", whatever the run before chose.
    const Case cases[] = {{3, okCylinder}, {0, okPlane}, {4, okNone}, {1, okCube},
                          {2, okSphere},   {5, okLight}, {4, okNone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downs);
        context.doneCurrent();
        int indexAtShow = -1;
        const int result = Choose(c.downs, &indexAtShow);
        EXPECT_EQ(indexAtShow, 0);
        std::unique_ptr<TglObject> object = form.TakeCreatedObject();
        if (c.kind == okNone) {
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_EQ(object, nullptr);
            continue;
        }
        EXPECT_EQ(result, QDialog::Accepted);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Kind, c.kind);
        // The mesh was built in the render context.
        if (auto* drawable = dynamic_cast<TglDrawObject*>(object.get())) {
            ASSERT_TRUE(context.makeCurrent(&surface));
            ASSERT_NE(drawable->VertexBuffer, nullptr);
            EXPECT_TRUE(glIsBuffer(drawable->VertexBuffer->ID));
        }
        EXPECT_EQ(form.TakeCreatedObject(), nullptr) << "handed over twice";
        ASSERT_TRUE(context.makeCurrent(&surface));
    }
}

TEST_F(NewObjectDialog, ItemsAreDrawnAsTextAndASeparatorLine)
{
    QAbstractItemDelegate* delegate = form.ObjTypeCB->itemDelegate();
    QAbstractItemModel* model = form.ObjTypeCB->model();
    QStyleOptionViewItem option;
    option.initFrom(form.ObjTypeCB->view());
    option.state |= QStyle::State_Enabled;
    EXPECT_GE(delegate->sizeHint(option, model->index(0, 0)).height(), 16);

    for (const qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        QImage image(int(100 * scale), int(16 * scale), QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        option.rect = QRect(0, 0, 100, 16);
        option.palette.setColor(QPalette::Text, Qt::black);
        option.palette.setColor(QPalette::Base, Qt::white);
        {
            QPainter painter(&image);
            delegate->paint(&painter, option, model->index(4, 0));
        }
        auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
        const int middle = int(8 * scale);
        EXPECT_TRUE(dark(int(2 * scale), middle));
        EXPECT_TRUE(dark(int(97 * scale), middle));
        EXPECT_FALSE(dark(int(2 * scale) - 1, middle));
        EXPECT_FALSE(dark(int(98 * scale), middle));
        EXPECT_FALSE(dark(50, middle - int(2 * scale)));
        EXPECT_FALSE(dark(50, middle + int(2 * scale)));

        // A text item: nothing left of its 5-pixel indent, ink to the right of it.
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            delegate->paint(&painter, option, model->index(0, 0));
        }
        int firstInk = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (dark(x, y))
                    firstInk = std::min(firstInk, x);
        EXPECT_GE(firstInk, int(5 * scale));
        EXPECT_LT(firstInk, int(10 * scale));
    }
}

TEST(PostProcessingDialog, SizesAreTypedAsDigitsAndInvalidTextKeepsTheValue)
{
    TPostProcessingSettingsForm form;
    form.BufferWidth = 640;
    form.BufferHeight = 480;
    ASSERT_TRUE(ShowActive(form));
    EXPECT_GE(form.width(), 260); // wide enough for the caption
    EXPECT_EQ(form.WidthLab->text(), "Width:");
    EXPECT_EQ(form.HeightLab->text(), "Height:");
    EXPECT_EQ(form.WidthEd->text(), "640");
    EXPECT_EQ(form.HeightEd->text(), "480");
    const QColor normal = form.WidthEd->palette().color(QPalette::Text);
    auto isRed = [](QLineEdit* edit) { return edit->palette().color(QPalette::Text) == QColor(Qt::red); };
    EXPECT_FALSE(isRed(form.WidthEd));

    // Typed letters are dropped; editing keys keep working.
    QTest::mouseClick(form.WidthEd, Qt::LeftButton);
    QTest::keyClick(form.WidthEd, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.WidthEd, "1x2 a-3.");
    EXPECT_EQ(form.WidthEd->text(), "123");
    QTest::keyClick(form.WidthEd, Qt::Key_Home);
    QTest::keyClick(form.WidthEd, Qt::Key_Delete);
    QTest::keyClick(form.WidthEd, Qt::Key_End);
    QTest::keyClick(form.WidthEd, Qt::Key_Left);
    QTest::keyClick(form.WidthEd, Qt::Key_9);
    EXPECT_EQ(form.WidthEd->text(), "293");
    EXPECT_EQ(form.BufferWidth, 293);
    EXPECT_EQ(form.WidthEd->palette().color(QPalette::Text), normal);

    // Emptied: red, and the last valid width stays.
    QTest::keyClick(form.WidthEd, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.WidthEd, Qt::Key_Backspace);
    EXPECT_EQ(form.WidthEd->text(), "");
    EXPECT_TRUE(isRed(form.WidthEd));
    EXPECT_EQ(form.BufferWidth, 293);

    // Pasted letters: red, the height stays.
    QApplication::clipboard()->setText("12ab");
    QTest::mouseClick(form.HeightEd, Qt::LeftButton);
    QTest::keyClick(form.HeightEd, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.HeightEd, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.HeightEd->text(), "12ab");
    EXPECT_TRUE(isRed(form.HeightEd));
    EXPECT_EQ(form.BufferHeight, 480);
    // Back to digits: the height takes them, the colour returns.
    QTest::keyClick(form.HeightEd, Qt::Key_Backspace);
    QTest::keyClick(form.HeightEd, Qt::Key_Backspace);
    EXPECT_EQ(form.BufferHeight, 12);
    EXPECT_FALSE(isRed(form.HeightEd));

    // Enter presses OK; the empty width applied nothing.
    QTest::keyClick(form.HeightEd, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.BufferWidth, 293);
    EXPECT_EQ(form.BufferHeight, 12);

    // Shown again, the edits show the values in the normal colour.
    form.BufferWidth = 1024;
    ASSERT_TRUE(ShowActive(form));
    EXPECT_EQ(form.WidthEd->text(), "1024");
    EXPECT_FALSE(isRed(form.WidthEd));
    Click(form.AbortBt);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// A file name typed into the file dialog, as a user does: the name completer, whose folder loads in the
// background, must not pop up after the dialog closed and take the next key meant for the texture list.
TEST_F(TextureDialog, ATypedFileNamesCompletionListDoesNotOutliveTheFileDialog)
{
    SaveImage(dir / "wood.png", Qt::red);
    SaveImage(dir / "wool.png", Qt::blue);
    ASSERT_TRUE(ShowActive(*form));
    Click(form->AddTextureBt);
    Click(form->AddTextureBt);
    ClickLine(1);
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(Q(dir.Path()));
        auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameEdit, nullptr);
        nameEdit->setFocus();
        QTest::keyClicks(nameEdit, "wood.png");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return taken by the completer's list, if it was up already: once more for the dialog.
        if (dialog->isVisible())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    Click(form->LoadTextureBt);
    ASSERT_NE(List().Texture(0), nullptr);
    EXPECT_EQ(List().Texture(0)->FileName(), dir / "wood.png");
    // Time for the folder to finish loading: an open popup would take the next key or click of the user.
    QTest::qWait(500);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
