// The property editor: the rows of each object kind, typing values with real clicks and keys, the
// rebuild of meshes, texture textureSlots through the picker, and emptying the rows while an edit is open.
#include "UiTest.h"

#include "core/language/uStream.h"
#include "gl/uglObjects.h"
#include "ui/render/uObjPropertiesTree.h"

#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <memory>

namespace {

// The rows below `item` as "caption(child child ...)".
QString Outline(QTreeWidgetItem* item)
{
    // Recurses depth first. A leaf gives its bare caption and a group adds its children in
    // parentheses, so a Color row with four leaves reads "Color(r g b a)". Only column 0 is read,
    // and collapsed rows count too, since the item tree is walked rather than the visible rows.
    QString text = item->text(0);
    if (item->childCount() == 0)
        return text;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << Outline(item->child(i));
    return text + "(" + children.join(' ') + ")";
}

// Sets the default locale for one scope. Guards nest, because each puts back what it found.
class TLocaleGuard {
public:
    explicit TLocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~TLocaleGuard() { QLocale::setDefault(m_previous); }

private:
    // Members are initialised before the constructor body runs, so this default-constructed
    // QLocale captures the old default before setDefault replaces it. Setting the locale in an
    // initialiser ahead of this member would lose the old one.
    QLocale m_previous;
};

// Runs a real property tree against objects the fixture owns. One OpenGL context serves the whole
// suite, while the tree, the objects and the counters are new for each test. The tree only refers
// to the object it shows, so a test must keep that object in Objects for as long as its rows
// exist.
class ObjPropertiesTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_surface = new QOffscreenSurface;
        s_surface->create();
        s_context = new QOpenGLContext;
        ASSERT_TRUE(s_context->create());
    }
    static void TearDownTestSuite()
    {
        // The context goes before the surface it was made current on.
        delete s_context;
        delete s_surface;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_context->makeCurrent(s_surface));
        // Read before the next line changes the default. The C locale then makes expected texts
        // such as "0.80000" independent of the machine's settings.
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale::c());
        Tree = std::make_unique<TObjPropertiesTree>();
        Tree->resize(500, 1000);
        // Plays the part of the tree's owner: the tree reports that a mesh parameter changed and
        // this hook rebuilds the mesh. hDivs is recorded before UpdateVBO runs, so a test can tell
        // whether the tree had already limited the value by then.
        Tree->OnRebuild = [this] {
            ++Rebuilds;
            if (auto* drawable = dynamic_cast<TglDrawObject*>(Tree->Object())) {
                if (auto* plane = dynamic_cast<TglPlane*>(drawable))
                    DivsAtRebuild = plane->hDivs;
                drawable->UpdateVBO();
            }
        };
        Tree->OnValueChanged = [this] { ++Changes; };
        ASSERT_TRUE(ShowActive(*Tree));
    }

    void TearDown() override
    {
        // The tree goes first because its rows refer to the objects. The context is made current
        // again before the objects are freed, as drawables hold mesh buffers built in it.
        Tree.reset();
        s_context->makeCurrent(s_surface);
        Objects.clear();
        QLocale::setDefault(m_savedLocale);
    }

    template <class T> T* Make()
    {
        // The vector owns the object through a pointer, so the returned address stays valid when
        // later objects make the vector grow. It ends with Objects.clear().
        Objects.push_back(std::make_unique<T>());
        return static_cast<T*>(Objects.back().get());
    }

    template <class T> T* Show()
    {
        T* object = Make<T>();
        Tree->ShowObject(object);
        return object;
    }

    // The row at `path` below the header, with its parents opened so it can be clicked.
    QTreeWidgetItem* Row(const QStringList& path)
    {
        QTreeWidgetItem* item = Tree->topLevelItem(0);
        for (const QString& caption : path) {
            QTreeWidgetItem* next = nullptr;
            // Stops at the first child with the caption. The test on item covers an emptied tree,
            // which has no header and ends in the failure below.
            for (int i = 0; item && i < item->childCount() && !next; ++i)
                if (item->child(i)->text(0) == caption)
                    next = item->child(i);
            if (!next) {
                ADD_FAILURE() << "no row " << path.join('/').toStdString();
                return nullptr;
            }
            // Opens the parent, not the row that is returned, so a group reached by its path keeps
            // its own open or closed state. The test that clicks Matrix open relies on this.
            item->setExpanded(true);
            item = next;
        }
        // The click helpers work in viewport coordinates, so a row scrolled out of view would be
        // missed.
        Tree->scrollToItem(item);
        return item;
    }

    QPoint CellCenter(QTreeWidgetItem* item, int column)
    {
        return Tree->visualRect(Tree->indexFromItem(item, column)).center();
    }

    void Click(QTreeWidgetItem* item, int column)
    {
        QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, CellCenter(item, column));
    }

    QLineEdit* Editor() const
    {
        // Finds the editor by keyboard focus, so a line edit outside the tree, or one that has
        // lost focus, counts as none.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && Tree->isAncestorOf(editor) ? editor : nullptr;
    }

    // Clicks the value of `path`, waits for the editor, replaces its text with `text` and presses Enter.
    void Type(const QStringList& path, const QString& text)
    {
        // A failed ASSERT here leaves only this helper. The calling test goes on, and its own
        // checks then fail too.
        QTreeWidgetItem* item = Row(path);
        ASSERT_NE(item, nullptr);
        Click(item, 1);
        // A click opens the editor only after the tree's edit timer, hence the wait.
        ASSERT_TRUE(WaitUntil([this] { return Editor() != nullptr; })) << path.join('/').toStdString();
        QLineEdit* editor = Editor();
        editor->selectAll();
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(editor, c.toLatin1());
            else // a key of a keyboard layout beyond ASCII
                QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([this] { return Editor() == nullptr; }));
        QTest::qWait(20); // the change notice runs on the next turn of the event loop
    }

    QString Shown(const QStringList& path)
    {
        QTreeWidgetItem* item = Row(path);
        // The placeholder keeps a missing row apart from a row whose value is empty.
        return item ? item->text(1) : QString("<none>");
    }

    static inline QOffscreenSurface* s_surface = nullptr;
    static inline QOpenGLContext* s_context = nullptr;
    // Declared before Tree, so destruction in reverse order also drops the tree before the
    // objects.
    std::vector<std::unique_ptr<TglObject>> Objects;
    std::unique_ptr<TObjPropertiesTree> Tree;
    int Rebuilds = 0;
    int Changes = 0;
    // Stays -1 until a plane is rebuilt.
    std::int32_t DivsAtRebuild = -1;

private:
    QLocale m_savedLocale;
};

TEST(FormatPropertyFloat, FiveDecimalsWithTheLocaleSeparator)
{
    // The cases cover rounding (0.123456 gives 0.12346), no grouping of thousands (1234.5 in
    // German gives "1234,50000", not "1.234,50000") and a tiny negative that rounds to zero and
    // must lose its minus sign.
    const struct {
        QLocale locale;
        float value;
        const char* text;
    } cases[] = {
        {QLocale::c(), 0.5f, "0.50000"},
        {QLocale::c(), 2, "2.00000"},
        {QLocale::c(), -1.25f, "-1.25000"},
        {QLocale::c(), 0.123456f, "0.12346"},
        {QLocale::c(), 1234567, "1234567.00000"},
        {QLocale::c(), -0.000001f, "0.00000"},
        {QLocale(QLocale::German, QLocale::Germany), 2, "2,00000"},
        {QLocale(QLocale::German, QLocale::Germany), 0.5f, "0,50000"},
        {QLocale(QLocale::German, QLocale::Germany), 1234.5f, "1234,50000"},
    };
    for (const auto& c : cases) {
        // The function takes no locale and follows the default one, so each case sets it for a
        // single pass of the loop.
        TLocaleGuard guard(c.locale);
        EXPECT_EQ(FormatPropertyFloat(c.value).toStdString(), c.text) << c.value;
    }
}

TEST_F(ObjPropertiesTreeTest, RowsOfEachKind)
{
    const QString xyzw = "(x y z w)", rgba = "(r g b a)";
    const QString matrix =
        "Matrix(maAxisX" + xyzw + " maAxisY" + xyzw + " maAxisZ" + xyzw + " maPos" + xyzw + ")";
    const QString material =
        "(Ambient" + rgba + " Diffuse" + rgba + " Specular" + rgba + " Emission" + rgba + " Shininess)";
    // The texture rows are derived from the object's own slot count, so the expected outline
    // follows the size of Textures.
    const auto drawable = [&](TglDrawObject* object) {
        QStringList textureSlots;
        for (std::size_t i = 0; i < object->Textures.size(); ++i)
            textureSlots << "Texture" + QString::number(i);
        return "Name " + matrix + " Color" + rgba + " FrontMaterial" + material + " BackMaterial" + material +
               " Textures(" + textureSlots.join(' ') + ")";
    };

    // Objects are made through a callback so that each is created when its case runs. The rows
    // callback then gets that object, which the drawables need for their texture slots.
    const struct {
        std::function<TglObject*()> make;
        std::function<QString(TglObject*)> rows;
        QStringList sample; // one value row and the text it shows
        QString sampleText;
    } cases[] = {
        {[this] { return Make<TglPlane>(); },
         [&](TglObject* o) {
             return "Plane Object(" + drawable(static_cast<TglDrawObject*>(o)) + " hDivs vDivs)";
         },
         {"hDivs"},
         "10"},
        {[this] { return Make<TglCube>(); },
         [&](TglObject* o) { return "Cube Object(" + drawable(static_cast<TglDrawObject*>(o)) + ")"; },
         {"Name"},
         "[new cube]"},
        {[this] { return Make<TglSphere>(); },
         [&](TglObject* o) {
             return "Sphere Object(" + drawable(static_cast<TglDrawObject*>(o)) +
                    " BasicRadius Stacks(Count Start End) Slices(Count Start End))";
         },
         {"Slices", "Count"},
         "16"},
        {[this] { return Make<TglCylinder>(); },
         [&](TglObject* o) {
             return "Cylinder Object(" + drawable(static_cast<TglDrawObject*>(o)) +
                    " Stacks Height Top Bottom TopRadius BottomRadius Slices(Count Start End))";
         },
         {"Height"},
         "1.00000"},
        {[this] { return Make<TglLightObj>(); },
         [&](TglObject*) {
             return "Light Object(Name " + matrix + " LightID Ambient" + rgba + " Diffuse" + rgba +
                    " Specular" + rgba + ")";
         },
         {"Diffuse", "g"},
         "0.80000"},
        {[this] { return Make<TglObject>(); },
         [&](TglObject*) { return "Unknown Object(Name " + matrix + ")"; },
         {"Matrix", "maPos", "w"},
         "1.00000"},
    };
    for (const auto& c : cases) {
        TglObject* object = c.make();
        Tree->ShowObject(object);
        ASSERT_EQ(Tree->topLevelItemCount(), 1);
        QTreeWidgetItem* head = Tree->topLevelItem(0);
        EXPECT_EQ(Outline(head), c.rows(object));
        EXPECT_TRUE(head->isExpanded());
        EXPECT_EQ(head->text(1), "");
        for (int i = 0; i < head->childCount(); ++i)
            EXPECT_FALSE(head->child(i)->isExpanded()) << head->child(i)->text(0).toStdString();
        // Comes after the check that all groups are closed, because looking up a nested sample
        // such as Slices/Count opens its parents.
        EXPECT_EQ(Shown(c.sample), c.sampleText);
    }
    Tree->ShowObject(nullptr);
    EXPECT_EQ(Tree->topLevelItemCount(), 0);
}

TEST_F(ObjPropertiesTreeTest, TypedValuesLandInTheObject)
{
    TglPlane* plane = Show<TglPlane>();
    // Text that is no integer is dropped: the old value stays and neither callback runs.
    Type({"hDivs"}, "abc");
    EXPECT_EQ(plane->hDivs, 10);
    EXPECT_EQ(Shown({"hDivs"}), "10");
    EXPECT_EQ(Rebuilds, 0);
    EXPECT_EQ(Changes, 0);

    // Zero is a valid integer but below the minimum, so it is raised to 1 and still counts as a
    // change.
    Type({"hDivs"}, "0");
    EXPECT_EQ(Rebuilds, 1);
    EXPECT_EQ(DivsAtRebuild, 1);
    EXPECT_EQ(Shown({"hDivs"}), "1");
    // Shows that the mesh was really built with the held value: a division count of 0 would give
    // 10 * 2 indices.
    EXPECT_EQ(plane->IndexBuffer->Count, 10 * 4); // 10 strips of 2 * 1 + 2 indices

    // A count beyond what the mesh code builds is held to its maximum before the rebuild.
    Type({"vDivs"}, "99999999");
    EXPECT_EQ(Rebuilds, 2);
    EXPECT_EQ(plane->vDivs, kMaxMeshDivisions);
    EXPECT_EQ(Shown({"vDivs"}), QString::number(kMaxMeshDivisions));

    // Colour components are not limited to 1.
    Type({"Color", "g"}, "2");
    EXPECT_EQ(plane->Color.y, 2.0f);
    EXPECT_EQ(Shown({"Color", "g"}), "2.00000");
    Type({"BackMaterial", "Shininess"}, "1e39"); // beyond a 32-bit float
    Type({"FrontMaterial", "Emission", "b"}, "nonsense");
    // Both entries were refused, so the fields keep their zero.
    EXPECT_EQ(plane->BackMaterial.Shininess, 0.0f);
    EXPECT_EQ(plane->FrontMaterial.Emission.z, 0.0f);
    EXPECT_EQ(Rebuilds, 2); // colours and materials rebuild nothing

    Type({"Matrix", "maPos", "y"}, "3.5");
    TgluMatrix4f expected = IdentityMatrix();
    // maPos is the fourth group of four floats, so its y sits at 3 * 4 + 1 = 13.
    expected[13] = 3.5f;
    EXPECT_EQ(plane->Matrix, expected);

    Type({"Name"}, "Floor ü");
    // The object stores its name as UTF-8, where ü takes two bytes.
    EXPECT_EQ(plane->Name, "Floor \xC3\xBC");
    EXPECT_EQ(Shown({"Name"}), "Floor ü");
    // Eight values were typed. "abc", "1e39" and "nonsense" were refused, and the other five each
    // gave one notice.
    EXPECT_EQ(Changes, 5);
}

TEST_F(ObjPropertiesTreeTest, ShapeParametersAreHeldToTheMeshRanges)
{
    TglSphere* sphere = Show<TglSphere>();
    Type({"Stacks", "End"}, "5");
    Type({"Slices", "Count"}, "1");
    // Each value is pulled to the nearest limit: 5 falls to 2 and a slice count of 1 rises to 3.
    // Both still rebuild.
    EXPECT_EQ(sphere->StackEnd, 2.0f);
    EXPECT_EQ(Shown({"Stacks", "End"}), "2.00000");
    EXPECT_EQ(sphere->SliceCount, 3);
    EXPECT_EQ(Rebuilds, 2);

    TglCylinder* cylinder = Show<TglCylinder>();
    Type({"Stacks"}, "-3");
    Type({"Height"}, "2.5");
    // A cylinder may have 0 stacks, whereas a plane's divisions stop at 1.
    EXPECT_EQ(cylinder->StackCount, 0);
    EXPECT_EQ(cylinder->Height, 2.5f);
    EXPECT_EQ(Rebuilds, 4);

    // A light's id takes any integer and, having no mesh, rebuilds nothing.
    TglLightObj* light = Show<TglLightObj>();
    Type({"LightID"}, "-7");
    EXPECT_EQ(light->LightID, -7);
    Type({"LightID"}, "2.5");
    // A fraction is refused for an integer row rather than rounded or cut, so -7 stays.
    EXPECT_EQ(light->LightID, -7);
    EXPECT_EQ(Rebuilds, 4);
}

TEST_F(ObjPropertiesTreeTest, FloatsFollowTheLocale)
{
    // Replaces the C locale from SetUp for this test, and gives it back before TearDown restores
    // the original.
    TLocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
    TglCube* cube = Show<TglCube>();
    Type({"Color", "a"}, "0,25");
    EXPECT_EQ(cube->Color.w, 0.25f);
    EXPECT_EQ(Shown({"Color", "a"}), "0,25000");
}

TEST_F(ObjPropertiesTreeTest, ClicksOpenGroupsAndEditOnlyValues)
{
    TglPlane* plane = Show<TglPlane>();
    QTreeWidgetItem* matrix = Row({"Matrix"});
    // On a group row either column toggles: the caption click opens it, the value click closes it,
    // and neither starts an editor.
    Click(matrix, 0);
    EXPECT_TRUE(matrix->isExpanded());
    QTest::qWait(250);
    Click(matrix, 1);
    EXPECT_FALSE(matrix->isExpanded());
    QTest::qWait(250);
    EXPECT_EQ(Editor(), nullptr);

    // The caption of a value row starts no edit, even after the edit timer's time.
    Click(Row({"hDivs"}), 0);
    QTest::qWait(300);
    EXPECT_EQ(Editor(), nullptr);

    // The value starts one only after the timer.
    Click(Row({"hDivs"}), 1);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(Tree->EditTimer.isActive());
    ASSERT_TRUE(WaitUntil([this] { return Editor() != nullptr; }));
    EXPECT_EQ(Editor()->text(), "10");
    // Escape closes the editor without waiting for a new value.
    QTest::keyClick(Editor(), Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([this] { return Editor() == nullptr; }));

    // Enter edits the focused row at once; a double-click, even on the caption, after the timer.
    Tree->setCurrentItem(Row({"vDivs"}));
    QTest::keyClick(Tree.get(), Qt::Key_Return);
    ASSERT_NE(Editor(), nullptr);
    // Typed without selecting first, so this also shows that the editor opens with its text
    // selected. Otherwise the 4 would join the old digits.
    QTest::keyClicks(Editor(), "4");
    QTest::keyClick(Editor(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([this] { return Editor() == nullptr; }));
    EXPECT_EQ(plane->vDivs, 4);

    QTest::qWait(300);
    // The first click of a double-click focuses the row, the second one starts the timer.
    const QPoint name = CellCenter(Row({"Name"}), 0);
    QTest::mousePress(Tree->viewport(), Qt::LeftButton, {}, name);
    QTest::mouseRelease(Tree->viewport(), Qt::LeftButton, {}, name);
    QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, {}, name);
    ASSERT_TRUE(WaitUntil([this] { return Editor() != nullptr; }));
    // The editor holds the value of the row although the clicks landed on the caption.
    EXPECT_EQ(Editor()->text(), "[new plane]");
}

TEST_F(ObjPropertiesTreeTest, TextureSlotsComeFromThePicker)
{
    TglCube* cube = Show<TglCube>();
    ASSERT_GE(cube->Textures.size(), 2u);
    Tree->TextureCaption = [](std::int32_t slot) {
        return slot < 0 ? QString("no texture") : "texture " + QString::number(slot);
    };
    std::vector<std::int32_t> asked;
    std::optional<std::int32_t> answer = 3;
    // The picker gets the slot's current texture and reads answer by reference, so the test
    // changes its reply later without installing a new one.
    Tree->PickTexture = [&](std::int32_t current) {
        asked.push_back(current);
        return answer;
    };
    EXPECT_EQ(Shown({"Textures", "Texture1"}), "no texture");
    Click(Row({"Textures", "Texture1"}), 1);
    ASSERT_TRUE(WaitUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(Editor(), nullptr);
    // One click asks once, passing -1 for the empty slot.
    EXPECT_EQ(asked, std::vector<std::int32_t>{-1});
    EXPECT_EQ(cube->Textures[1], 3);
    EXPECT_EQ(cube->Textures[0], -1);
    EXPECT_EQ(Shown({"Textures", "Texture1"}), "texture 3");

    // Cancelled: the slot keeps its texture.
    answer.reset();
    Tree->setCurrentItem(Row({"Textures", "Texture1"}));
    QTest::keyClick(Tree.get(), Qt::Key_Return);
    // Checked without waiting, since Enter calls the picker at once. The second call is given 3,
    // the texture stored by the first.
    EXPECT_EQ(asked, (std::vector<std::int32_t>{-1, 3}));
    EXPECT_EQ(cube->Textures[1], 3);

    // A picker that fails changes nothing and tells why.
    Tree->PickTexture = [](std::int32_t) -> std::optional<std::int32_t> {
        throw EShadeforge("TglTextureList.Load - no such file");
    };
    QString message;
    // Set up before the key press, because the message box is modal and has to be answered while
    // it is open.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    QTest::keyClick(Tree.get(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !message.isEmpty(); }));
    EXPECT_EQ(message, "TglTextureList.Load - no such file");
    EXPECT_EQ(cube->Textures[1], 3);
    // Only the first pick counts as a change; the cancelled and the failed one give no notice.
    EXPECT_EQ(Changes, 1);

    // The rows emptied while the picker was open: its answer goes nowhere.
    Tree->PickTexture = [this](std::int32_t) -> std::optional<std::int32_t> {
        // Empties the tree from inside its own callback. The returned 7 must be dropped, as the
        // row it was meant for is gone, and the cube still lives in Objects to prove its slot was
        // not written.
        Tree->ShowObject(nullptr);
        return 7;
    };
    Tree->setCurrentItem(Row({"Textures", "Texture0"}));
    QTest::keyClick(Tree.get(), Qt::Key_Return);
    EXPECT_EQ(Tree->topLevelItemCount(), 0);
    EXPECT_EQ(cube->Textures[0], -1);
}

TEST_F(ObjPropertiesTreeTest, EmptyingWhileEditingCommitsNothing)
{
    TglPlane* plane = Show<TglPlane>();
    Click(Row({"hDivs"}), 1);
    ASSERT_TRUE(WaitUntil([this] { return Editor() != nullptr; }));
    Editor()->selectAll();
    QTest::keyClicks(Editor(), "3");

    Tree->ShowObject(nullptr);
    // The editor is gone as soon as ShowObject returns, and the typed 3 is discarded with it.
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Tree->topLevelItemCount(), 0);
    EXPECT_EQ(plane->hDivs, 10);
    Objects.clear(); // the owner frees the object the rows referred to
    // Time for leftover timers, then a key, a click and a repaint: with the plane freed, anything
    // still holding its address would touch dead memory here.
    QTest::qWait(200);
    QTest::keyClick(Tree.get(), Qt::Key_Return);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, QPoint(50, 10));
    Tree->repaint();
    EXPECT_EQ(Rebuilds, 0);
    EXPECT_EQ(Changes, 0);

    // A click on a value, then the rows go before the edit timer fires.
    TglCube* cube = Show<TglCube>();
    Click(Row({"Name"}), 1);
    Tree->ShowObject(nullptr);
    // Outlasts the edit timer started by the click, which must not open an editor for a removed
    // row.
    QTest::qWait(300);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(cube->Name, "[new cube]");
}

TEST_F(ObjPropertiesTreeTest, FailedRebuildShowsTheMessage)
{
    TglPlane* plane = Show<TglPlane>();
    // Replaces the fixture's hook, so Rebuilds is not counted and no mesh is built in this test.
    Tree->OnRebuild = [] { throw EShadeforge("TglPlane.UpdateVBO - out of memory"); };
    QString message;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    Type({"vDivs"}, "12");
    ASSERT_TRUE(WaitUntil([&] { return !message.isEmpty(); }));
    EXPECT_EQ(message, "TglPlane.UpdateVBO - out of memory");
    // A failed rebuild does not take the value back: the object keeps 12 and the change notice
    // still comes once.
    EXPECT_EQ(plane->vDivs, 12);
    ASSERT_TRUE(WaitUntil([this] { return Changes == 1; }));
}

} // namespace
