// The rendered icons: every picture the tool bar, the menus and the desktop ask for exists in its sizes
// and shows something, and LoadIcon / ApplicationIcon assemble them or give a null icon.
#include "support/TempDir.h"
#include "ui/app/uIcons.h"

#include <QImage>
#include <QPixmap>

#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

const fs::path Rendered = fs::path(SHADEFORGE_GENERATED_DIR) / "data" / "icons";

// The tool bar and menu pictures, by number, as the main window names them.
const char* const ToolBarIcons[] = {
    "00_project_new",   "01_file_open",       "02_project_open",    "03_file_save",   "04_file_save_as",
    "05_project_save",  "06_project_save_as", "07_project_close",   "08_file_vertex", "09_file_fragment",
    "10_file_geometry", "11_file_log",        "12_project_compile", "13_project_run",
};

// The program's icon and the five file types, as the desktop files and the install rules name them.
const char* const DesktopIcons[] = {"shadeforge",    "icon_vertex",  "icon_fragment",
                                    "icon_geometry", "icon_project", "icon_glsl_shader"};

// Checks that `file` is a `size` x `size` picture with opaque pixels in more than one colour.
void ExpectPicture(const fs::path& file, int size)
{
    SCOPED_TRACE(file.string());
    const QImage image(QString::fromStdString(file.string()));
    ASSERT_FALSE(image.isNull()) << "missing or unreadable";
    EXPECT_EQ(image.size(), QSize(size, size));
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::set<QRgb> opaqueColours;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) == 255)
                opaqueColours.insert(argb.pixel(x, y));
    EXPECT_GT(opaqueColours.size(), 1u) << "blank or a single flat colour";
}

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

class Icons : public ::testing::Test {
protected:
    void SetUp() override { SetIconFolder(Rendered); }
};

} // namespace

TEST_F(Icons, EveryToolBarIconIsRenderedInItsFourSizes)
{
    ASSERT_EQ(std::size(ToolBarIcons), size_t(IconCount));
    for (int number = 0; number < IconCount; ++number) {
        const std::string stem = ToolBarIcons[number];
        EXPECT_EQ(IconStem(number).toStdString(), stem);
        ExpectPicture(Rendered / (stem + "_16.png"), 16);
        ExpectPicture(Rendered / (stem + "_32.png"), 32);
        ExpectPicture(Rendered / (stem + "_16@2x.png"), 32);
        ExpectPicture(Rendered / (stem + "_32@2x.png"), 64);
    }
    EXPECT_TRUE(IconStem(-1).isEmpty());
    EXPECT_TRUE(IconStem(IconCount).isEmpty());
}

TEST_F(Icons, TheProgramAndEveryFileTypeHaveTheirDesktopSizes)
{
    for (const char* stem : DesktopIcons)
        for (int size : {16, 32, 48, 256})
            ExpectPicture(Rendered / (std::string(stem) + "_" + std::to_string(size) + ".png"), size);
}

TEST_F(Icons, LoadIconHoldsBothSizesAndTheSharpVariants)
{
    for (int number = 0; number < IconCount; ++number) {
        SCOPED_TRACE(number);
        const QIcon icon = LoadIcon(number);
        ASSERT_FALSE(icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(16, 16)));
        EXPECT_TRUE(sizes.contains(QSize(32, 32)));
        EXPECT_EQ(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
        EXPECT_EQ(icon.pixmap(QSize(32, 32), 1.0).size(), QSize(32, 32));
        // On a double-resolution screen the 32-pixel icon has 64 pixels to draw from.
        const QPixmap sharp = icon.pixmap(QSize(32, 32), 2.0);
        EXPECT_EQ(sharp.size(), QSize(64, 64));
        EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    }
    EXPECT_TRUE(LoadIcon(-1).isNull());
    EXPECT_TRUE(LoadIcon(IconCount).isNull());

    const QIcon application = ApplicationIcon();
    ASSERT_FALSE(application.isNull());
    for (int size : {16, 32, 48, 256})
        EXPECT_TRUE(application.availableSizes().contains(QSize(size, size))) << size;
}

TEST_F(Icons, MissingOrBrokenFilesGiveANullIconOrLeaveTheirSizeOut)
{
    TempDir dir;
    SetIconFolder(dir.Path());
    EXPECT_TRUE(LoadIcon(3).isNull());
    EXPECT_TRUE(ApplicationIcon().isNull());

    // Only a small picture, and a 32-pixel file that is no PNG: the icon keeps the small one.
    fs::copy_file(Rendered / "03_file_save_16.png", dir / "03_file_save_16.png");
    WriteBytes(dir / "03_file_save_32.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage", 24));
    WriteBytes(dir / "07_project_close_16.png", "");
    const QIcon icon = LoadIcon(3);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_TRUE(LoadIcon(7).isNull());
}
