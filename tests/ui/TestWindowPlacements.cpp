// The main window and the render window come back where they were on the same screens (data/
// placements.txt, one record per screen setup); another setup's records and a damaged file leave the
// windows where they go without them.
#include "UiTest.h"

#include "core/uPlacementsFile.h"
#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/app/uMainForm.h"
#include "ui/common/uWindowPlacements.h"

#include <QScreen>

#include <fstream>
#include <memory>

namespace {

std::filesystem::path PlacementsFile(const TempDir& base)
{
    return base / "data" / "placements.txt";
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A render window that keeps its placement in `file`, or in the main window's placements as in the
// program (neither: the window as the tests elsewhere use it).
// (The placements are a base of their own: the window, which uses them as it goes, goes first.)
struct TOwnPlacements {
    std::unique_ptr<TWindowPlacements> OwnPlacements;
};
struct TPlacedRender : TOwnPlacements, TRenderWindows {

    explicit TPlacedRender(const std::filesystem::path& file = {}) : TPlacedRender(nullptr)
    {
        if (!file.empty()) {
            OwnPlacements = std::make_unique<TWindowPlacements>(file);
            Form.SetWindowPlacements(OwnPlacements.get());
        }
    }
    explicit TPlacedRender(TWindowPlacements* shared)
    {
        Form.SetWindowPlacements(shared);
        EXPECT_TRUE(Form.Initialize());
    }

    QRect ShownGeometry()
    {
        Form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
        return Form.geometry();
    }
};

// Where each window goes without a record for today's screens.
struct TUnplaced {
    QRect Main, Render;
};

TUnplaced Unplaced()
{
    TempDir base;
    TMainForm main(base.Path());
    return {main.geometry(), TPlacedRender().ShownGeometry()};
}

} // namespace

TEST(WindowPlacements, BothWindowsComeBackWhereTheyWereOnTheseScreens)
{
    TempDir base;
    QRect mainWhere, renderWhere(210, 160, 700, 500);
    {
        TMainForm main(base.Path());
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // The short layout fixes the height; the rest is the user's.
        mainWhere = QRect(150, 120, main.width() + 90, main.height());
        main.setGeometry(mainWhere);
        ASSERT_TRUE(WaitUntil([&] { return main.geometry() == mainWhere; }));

        TPlacedRender render(&main.WindowPlacements());
        render.ShownGeometry();
        render.Form.setGeometry(renderWhere);
        ASSERT_TRUE(WaitUntil([&] { return render.Form.geometry() == renderWhere; }));
        render.Form.hide();
        main.close();
    }
    const TUnplaced unplaced = Unplaced();
    ASSERT_NE(unplaced.Main, mainWhere);
    ASSERT_NE(unplaced.Render, renderWhere);

    TMainForm main(base.Path());
    EXPECT_EQ(main.geometry(), mainWhere);
    TPlacedRender render(PlacementsFile(base));
    EXPECT_EQ(render.ShownGeometry(), renderWhere);
    // A live run, which would go beside the other windows, goes there too.
    render.Form.hide();
    render.Form.setGeometry(unplaced.Render);
    render.Form.CompileAndRun();
    EXPECT_TRUE(WaitUntil([&] { return render.Form.geometry() == renderWhere; })) << render.Form.x();
}

TEST(WindowPlacements, AnotherSetupOrADamagedFileLeavesTheWindowsAsWithout)
{
    const TUnplaced unplaced = Unplaced();
    TPlacementsFile otherSetup;
    ASSERT_TRUE(otherSetup.Set("elsewhere@0,0:640x480", "main", {150, 120, 900, 300, false}));
    ASSERT_TRUE(otherSetup.Set("elsewhere@0,0:640x480", "render", {210, 160, 700, 500, false}));
    const std::string current = TWindowPlacements::CurrentSetup();
    const std::string damaged[] = {
        otherSetup.Text(),
        std::string("\xff\xfe\0\x01garbage\n", 12) + "render 210 160 700 500 normal " + current + "\n",
        "Shadeforge window placements 1\nrender 210 160 -700 500 normal " + current + "\nmain x\n",
        "Shadeforge window placements 1\nrender 210 160 700 500 normal " + current.substr(1) + "\n",
    };
    for (const std::string& bytes : damaged) {
        TempDir base;
        WriteBytes(PlacementsFile(base), bytes);
        TMainForm main(base.Path());
        EXPECT_EQ(main.geometry(), unplaced.Main);
        EXPECT_EQ(TPlacedRender(PlacementsFile(base)).ShownGeometry(), unplaced.Render) << bytes;
    }
}

TEST(WindowPlacements, AWindowKeptOffTheseScreensComesBackReachable)
{
    TempDir base;
    TPlacementsFile file;
    ASSERT_TRUE(file.Set(TWindowPlacements::CurrentSetup(), "render", {30000, -9000, 20000, 15000, false}));
    file.Write(PlacementsFile(base));

    TPlacedRender render(PlacementsFile(base));
    const QRect shown = render.ShownGeometry();
    const QRect screen = render.Form.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(shown.topLeft())) << shown.x() << "," << shown.y();
    EXPECT_LE(shown.width(), screen.width());
    EXPECT_LE(shown.height(), screen.height());
    EXPECT_GE(shown.width(), render.Form.minimumWidth());
}
