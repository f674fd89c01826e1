// The recent projects and files: the list beside the settings, the desktop's recently-used.xbel, and the
// File menu's submenus driven as a user does.
#include "UiTest.h"

#include "core/language/uglslData.h"
#include "support/TempDir.h"
#include "ui/app/uMainForm.h"
#include "ui/app/uRecentFiles.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGeometryShaderEditorForm.h"
#include "ui/editing/uVertexShaderEditorForm.h"

#include <QDomDocument>
#include <QFile>
#include <QMenu>
#include <QUrl>
#include <QVBoxLayout>

#include <fstream>
#include <memory>

namespace {

// Checks the remembered projects and files at three levels: TRecentFiles with its list file,
// RegisterRecentlyUsed with the desktop's XBEL file, and the main form's File menu, which brings
// both together. The helpers here write and read raw bytes and turn XBEL into a map, so the tests
// compare what is on disk and not only what the objects report. The first two tests work inside a
// TempDir. The menu test also touches the shared data folder and XDG_DATA_HOME, so it has to put
// both back in order.
void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadAll(const std::filesystem::path& path)
{
    // Binary mode and stream buffer iterators keep line ends, whitespace and zero bytes, which the
    // byte-for-byte comparisons need.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The bookmarks of an XBEL file: href -> (mime type, Shadeforge's count).
std::map<QString, std::pair<QString, int>> Bookmarks(const std::filesystem::path& file)
{
    QFile xbel(Q(file));
    QDomDocument document;
    // A file that cannot be opened or parsed gives an empty map; after that operator[] yields an
    // empty type and count 0, while at() throws.
    if (!xbel.open(QIODevice::ReadOnly) || !document.setContent(xbel.readAll()))
        return {};
    std::map<QString, std::pair<QString, int>> result;
    for (QDomElement b = document.documentElement().firstChildElement("bookmark"); !b.isNull();
         b = b.nextSiblingElement("bookmark")) {
        const QDomElement metadata = b.firstChildElement("info").firstChildElement("metadata");
        // Elements are matched by their prefixed names, and only the first application entry is
        // read. A missing element gives a null QDomElement, whose attributes read as empty, so the
        // chain needs no checks.
        const QDomElement app =
            metadata.firstChildElement("bookmark:applications").firstChildElement("bookmark:application");
        // Keyed by href: if a file repeats one, the last bookmark wins.
        result[b.attribute("href")] = {metadata.firstChildElement("mime:mime-type").attribute("type"),
                                       app.attribute("count").toInt()};
    }
    return result;
}

} // namespace

TEST(RecentFiles, ListKeepsTheNewestTenOnceAndSurvivesARestart)
{
    TempDir dir;
    const std::filesystem::path list = dir / "recent.txt";
    std::vector<std::filesystem::path> files;
    // Two more files than the list holds, all really on disk, so a file absent from the list was
    // pushed out by the limit and not dropped as missing.
    for (int i = 0; i < 12; ++i) {
        files.push_back(dir / ("s" + std::to_string(i) + ".frag"));
        WriteAll(files.back(), "void main() {}\n");
    }
    {
        TRecentFiles recent(list, {});
        for (const auto& file : files)
            recent.AddFile(Q(file));
        // Before this the list runs s11 down to s2; afterwards it is s5, s11, s10 to s6, s4, s3,
        // s2, still ten.
        recent.AddFile(Q(files[5])); // again: to the front, not twice
        recent.AddProject(Q(dir / "missing.spr"));
        const QStringList kept = recent.Files();
        ASSERT_EQ(kept.size(), TRecentFiles::kMaximum);
        EXPECT_EQ(kept.front(), Q(files[5]));
        EXPECT_EQ(kept[1], Q(files[11]));
        EXPECT_EQ(kept.count(Q(files[5])), 1);
        EXPECT_FALSE(kept.contains(Q(files[0])));
        EXPECT_TRUE(recent.Projects().isEmpty()); // only files that exist are offered
    }
    // Deleted between the two instances: the list read back still starts with s5 but offers nine,
    // because s11 no longer exists.
    std::filesystem::remove(files[11]);
    TRecentFiles restarted(list, {});
    EXPECT_EQ(restarted.Files().front(), Q(files[5]));
    EXPECT_EQ(restarted.Files().size(), TRecentFiles::kMaximum - 1);
    restarted.ClearFiles();
    // A fresh instance reads the file while the cleared one is still alive, so ClearFiles has to
    // write at once and not wait for the destructor.
    EXPECT_TRUE(TRecentFiles(list, {}).Files().isEmpty());

    // A list of another kind or of garbage is no list; relative paths and unknown lines are passed over.
    for (const std::string bytes :
         {std::string("\xff\xfe\0garbage", 10), std::string("P /a.spr\n"),
          std::string("Shadeforge recent files 1\nP relative.spr\nX /a.frag\nF\n")}) {
        WriteAll(list, bytes);
        TRecentFiles damaged(list, {});
        EXPECT_TRUE(damaged.Files().isEmpty());
        EXPECT_TRUE(damaged.Projects().isEmpty());
    }
}

TEST(RecentFiles, DesktopListGainsTheFileAndKeepsOtherBookmarks)
{
    TempDir dir;
    const std::filesystem::path xbel = dir / "share" / "recently-used.xbel";
    const std::filesystem::path shader = dir / "a b.frag";
    WriteAll(shader, "void main() {}\n");
    // The key has to be spelled exactly as the bookmark's href, so the space in the name becomes
    // %20.
    const QString href = QUrl::fromLocalFile(Q(shader)).toString(QUrl::FullyEncoded);

    ASSERT_TRUE(RegisterRecentlyUsed(Q(xbel), Q(shader), "text/x-glsl-frag")); // no file yet: made
    EXPECT_EQ(Bookmarks(xbel)[href], std::pair(QString("text/x-glsl-frag"), 1));
    EXPECT_NE(href.indexOf("a%20b.frag"), -1);

    // Another program's bookmark stays; ours is counted up, not repeated.
    const std::string withOther =
        ReadAll(xbel).insert(ReadAll(xbel).find("<bookmark "), "<bookmark href=\"file:///other.txt\"/>\n");
    // The inserted bookmark has no info element, so registering must cope with entries that carry
    // no metadata.
    WriteAll(xbel, withOther);
    ASSERT_TRUE(RegisterRecentlyUsed(Q(xbel), Q(shader), "text/x-glsl-frag"));
    const auto bookmarks = Bookmarks(xbel);
    EXPECT_EQ(bookmarks.size(), 2u);
    EXPECT_TRUE(bookmarks.count("file:///other.txt"));
    EXPECT_EQ(bookmarks.at(href).second, 2);

    // A file that is no XBEL is the desktop's business: left exactly as it was.
    for (const std::string bytes :
         {std::string("<xbel><bookmark"), std::string("<html></html>"), std::string("\0\1\2", 3)}) {
        // In turn: markup that breaks off, well-formed markup with another root, and three raw
        // bytes, whose explicit length keeps the leading zero.
        WriteAll(xbel, bytes);
        EXPECT_FALSE(RegisterRecentlyUsed(Q(xbel), Q(shader), "text/x-glsl-frag"));
        EXPECT_EQ(ReadAll(xbel), bytes);
    }
}

TEST(RecentFiles, FileMenuOffersWhatWasOpenedAndSaved)
{
    TempDir dir;
    const std::filesystem::path dataBase = GetGlslData().Strings.LanguageDirectory().parent_path();
    // Entries left by an earlier run would shift the menu positions checked below.
    std::filesystem::remove(dataBase / "data" / "recent.txt");
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // Set before the main form exists, so that the bookmarks go to the temporary folder and not to
    // the user's own desktop list.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir / "share").string()));

    const std::filesystem::path shader = dir / "wave.frag", vertex = dir / "pass.vert",
                                project = dir / "p.spr";
    WriteAll(shader, "void main() { gl_FragColor = vec4(1.0); }\n");
    WriteAll(vertex, "void main() { gl_Position = ftransform(); }\n");
    // The content does not matter because OnOpenProjectFile is replaced below, but the file must
    // exist to be offered.
    WriteAll(project, "not read here");
    {
        auto main = std::make_unique<TMainForm>(dataBase);
        auto editorsForm = std::make_unique<TEditorsForm>();
        auto vertexEditor = std::make_unique<TVertexShaderEditorForm>(nullptr);
        auto fragmentEditorOwner = std::make_unique<TFragmentShaderEditorForm>(nullptr);
        auto geometryEditor = std::make_unique<TGeometryShaderEditorForm>(nullptr);
        auto log = std::make_unique<QWidget>();
        log->setLayout(new QVBoxLayout);
        // The form gets plain pointers; the unique_ptrs here stay the owners.
        main->AttachWindows(editorsForm.get(),
                            {vertexEditor.get(), fragmentEditorOwner.get(), geometryEditor.get()}, log.get());
        TBasicEditorForm& fragmentEditor = *fragmentEditorOwner;
        QString opened;
        main->OnOpenProjectFile = [&opened](const QString& name) { opened = name; };
        main->UpdateCommandStates();

        fragmentEditor.OpenFile(Q(shader));
        vertexEditor->OpenFile(Q(vertex));
        main->Recent().AddProject(Q(project));
        // Opened last, pass.vert would head the submenu; with it gone, wave.frag must be the first
        // action.
        std::filesystem::remove(vertex); // gone since: not offered

        auto* files = main->findChild<QMenu*>("RecentFilesItem");
        auto* projects = main->findChild<QMenu*>("RecentProjectsItem");
        ASSERT_NE(files, nullptr);
        ASSERT_NE(projects, nullptr);
        // Stands in for the user opening the File menu, the moment at which the submenus are
        // brought up to date.
        emit main->FileItem->aboutToShow();
        ASSERT_GE(files->actions().size(), 3); // the file, a separator, "Clear list"
        EXPECT_EQ(files->actions()[0]->data().toString(), Q(shader));
        EXPECT_TRUE(files->actions()[1]->isSeparator());
        EXPECT_TRUE(files->menuAction()->isEnabled());

        // Picking the project opens it; picking the shader opens it into its stage's editor.
        projects->actions()[0]->trigger();
        EXPECT_EQ(opened, Q(project));
        fragmentEditor.SetText("changed");
        // The changed text makes the comparison below prove that the file was read again; with
        // Modified cleared, the editor holds no unsaved change when the pick arrives.
        fragmentEditor.Modified = false;
        files->actions()[0]->trigger();
        EXPECT_EQ(fragmentEditor.Text(), "void main() { gl_FragColor = vec4(1.0); }\n");

        // The desktop's list has both shaders, with their types.
        const auto bookmarks = Bookmarks(dir / "share" / "recently-used.xbel");
        EXPECT_EQ(bookmarks.at(QUrl::fromLocalFile(Q(shader)).toString(QUrl::FullyEncoded)).first,
                  "text/x-glsl-frag");
        // The project was only added through Recent(), so adding an entry there also has to reach
        // the desktop's list, with the project's own type.
        EXPECT_EQ(bookmarks.at(QUrl::fromLocalFile(Q(project)).toString(QUrl::FullyEncoded)).first,
                  "application/x-shadeforge-project");

        files->actions().back()->trigger(); // Clear list
        // The cleared state is checked after a new aboutToShow; only the files submenu goes grey,
        // since the projects are a separate list.
        emit main->FileItem->aboutToShow();
        EXPECT_FALSE(files->menuAction()->isEnabled());
        EXPECT_TRUE(projects->menuAction()->isEnabled());
        // The windows the main window took in go first, as at program end.
        log.reset();
        geometryEditor.reset();
        fragmentEditorOwner.reset();
        vertexEditor.reset();
        editorsForm.reset();
        main.reset();
    }
    // qgetenv returns an empty array for an unset variable too, so both cases end as unset, which
    // the XDG rules treat alike.
    if (savedDataHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome);
    // This list lies in the shared data folder, which TempDir does not clean up; it goes once the
    // main form is destroyed.
    std::filesystem::remove(dataBase / "data" / "recent.txt");
}
