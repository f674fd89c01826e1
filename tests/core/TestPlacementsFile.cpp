/*
 * Checks the text file that remembers window geometries and dock layouts for each screen setup.
 * Set and SetLayout fill a TPlacementsFile, Text writes it out with the latest setup first, and
 * Parse reads it back, noting a problem for what it skips. ScreenSetupKey turns the connected
 * screens into the single word under which entries are filed. The limits on sizes, counts and
 * characters are tested both when setting and when parsing, because the file may have been damaged
 * in between.
 */
#include "core/uPlacementsFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Parse accepts a text only under this first line; a different number at its end is rejected as
// well.
const std::string kHeader = "Shadeforge window placements 1\n";

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

TEST(PlacementsFile, WindowsRoundTripPerSetupMostRecentFirst)
{
    TPlacementsFile file;
    // The values are left, top, width, height and whether the window is maximised. Left may be
    // negative, as in the laptop geometry below.
    const TWindowGeometry docked{1920, 40, 1200, 800, false};
    const TWindowGeometry laptop{-30, 0, 900, 600, true};
    ASSERT_TRUE(file.Set("eDP-1@0,0:1366x768", "render", laptop));
    ASSERT_TRUE(file.Set("eDP-1@0,0:1366x768;HDMI-1@1366,0:1920x1080", "render", docked));
    ASSERT_TRUE(file.Set("eDP-1@0,0:1366x768;HDMI-1@1366,0:1920x1080", "main", {5, 6, 700, 90, false}));
    ASSERT_TRUE(file.Set("eDP-1@0,0:1366x768", "main", {1, 2, 3, 4, false}));
    ASSERT_TRUE(file.Set("eDP-1@0,0:1366x768", "main", {7, 8, 640, 80, false})); // replaces, not adds

    const TPlacementsFile read = TPlacementsFile::Parse(file.Text());
    EXPECT_TRUE(read.Problems().empty());
    // Equal texts show more than equal entries: the order of the setups has survived the round
    // trip too.
    EXPECT_EQ(read.Text(), file.Text());
    EXPECT_EQ(read.Find("eDP-1@0,0:1366x768", "render"), laptop);
    EXPECT_EQ(read.Find("eDP-1@0,0:1366x768", "main"), (TWindowGeometry{7, 8, 640, 80, false}));
    EXPECT_EQ(read.Find("eDP-1@0,0:1366x768;HDMI-1@1366,0:1920x1080", "render"), docked);
    EXPECT_EQ(read.Find("eDP-1@0,0:1366x768;HDMI-1@1366,0:1920x1080", "log"), std::nullopt);
    EXPECT_EQ(read.Find("HDMI-1@0,0:1920x1080", "render"), std::nullopt);
    // The setup used last is written first.
    EXPECT_EQ(file.Text().substr(kHeader.size(), 35), "render -30 0 900 600 maximised eDP-");

    // The oldest setups go beyond the limit; the others stay.
    for (std::size_t i = 0; i < TPlacementsFile::kMaxSetups - 1; ++i)
        ASSERT_TRUE(
            file.Set("screen@0,0:" + std::to_string(1000 + i) + "x700", "main", {0, 0, 10, 10, false}));
    // The loop adds kMaxSetups - 1 setups, which together with the laptop setup fill the limit
    // exactly. The docked setup, unused for longest, is the one dropped.
    EXPECT_TRUE(file.Find("eDP-1@0,0:1366x768", "main"));
    EXPECT_FALSE(file.Find("eDP-1@0,0:1366x768;HDMI-1@1366,0:1920x1080", "main"));

    // What cannot be written back as read is refused.
    EXPECT_FALSE(file.Set("two words", "main", {0, 0, 10, 10, false}));
    // Blanks separate the words of a line, so a name containing one would be read back as two
    // words.
    EXPECT_FALSE(file.Set("key", "main window", {0, 0, 10, 10, false}));
    EXPECT_FALSE(file.Set("key", "main", {0, 0, 0, 10, false}));
    EXPECT_FALSE(file.Set("key", "main", {TPlacementsFile::kMaxCoordinate + 1, 0, 10, 10, false}));
}

TEST(PlacementsFile, DamagedLinesAreSkippedAndTheRestIsKept)
{
    const std::string good = "main 10 20 300 400 normal a@0,0:800x600\n";
    // Each of these lines must cost one problem and nothing else. Those naming setup b would
    // create it if accepted, and the second "main" for setup a would overwrite the good geometry.
    const char* const damaged[] = {
        "main 10 20 300 400 normal\n",                        // no setup
        "main 10 20 300 400 normal a@0,0:800x600 extra\n",    // a word too many
        "main 10 20 0 400 normal b@0,0:800x600\n",            // no width
        "main 10 20 300 -4 normal b@0,0:800x600\n",           // negative height
        "main 10 20 300 100001 normal b@0,0:800x600\n",       // too tall
        "main 99999999999 20 300 400 normal b@0,0:800x600\n", // beyond 32 bits
        "main 1e3 20 300 400 normal b@0,0:800x600\n",         // not a whole number
        "main 10 20 300 400 minimised b@0,0:800x600\n",       // no such state
        "ma\xffin 10 20 300 400 normal b@0,0:800x600\n",      // not a window name
        "main 10 20 300 400 normal b@0,0:\x01x600\n",         // a control byte in the key
        "main 20 30 500 500 normal a@0,0:800x600\n",          // named twice: the first wins
        "placements of the windows\n",                        // anything else
    };
    std::string text = kHeader + good;
    for (const char* line : damaged)
        text += line;
    text += "render 1 2 640 480 maximised a@0,0:800x600"; // no final line break, CR LF before it
    // The offset is that of the line feed ending the good line, so that line now ends in CR LF and
    // must still be read.
    text.insert(kHeader.size() + good.size() - 1, "\r");

    const TPlacementsFile file = TPlacementsFile::Parse(text);
    EXPECT_EQ(file.Find("a@0,0:800x600", "main"), (TWindowGeometry{10, 20, 300, 400, false}));
    EXPECT_EQ(file.Find("a@0,0:800x600", "render"), (TWindowGeometry{1, 2, 640, 480, true}));
    EXPECT_EQ(file.Find("b@0,0:800x600", "main"), std::nullopt);
    ASSERT_EQ(file.Problems().size(), std::size(damaged));
    EXPECT_EQ(file.Problems().front().rfind("line 3: ", 0), 0u) << file.Problems().front();

    // Another file's text, or none of ours, yields nothing at all.
    for (const std::string& other : {std::string("Shadeforge window placements 2\n") + good, good,
                                     std::string("\0\xff\xfe", 3), std::string()}) {
        const TPlacementsFile none = TPlacementsFile::Parse(other);
        EXPECT_EQ(none.Find("a@0,0:800x600", "main"), std::nullopt);
        // The text is given up as a whole with a single problem, not one for each line, and this
        // holds for an empty text too.
        EXPECT_EQ(none.Problems().size(), 1u);
    }
}

TEST(PlacementsFile, ReadAndWriteOnDisk)
{
    TempDir dir;
    const auto path = dir / "data" / "placements.txt";
    const TPlacementsFile missing = TPlacementsFile::Read(path);
    // A file that does not exist is an ordinary start without placements, unlike an empty text,
    // which Parse reports.
    EXPECT_TRUE(missing.Problems().empty());

    TPlacementsFile file;
    ASSERT_TRUE(file.Set("s@0,0:10x10", "render", {3, 4, 50, 60, false}));
    file.Write(path); // makes the folder
    EXPECT_EQ(TPlacementsFile::Read(path).Find("s@0,0:10x10", "render"),
              (TWindowGeometry{3, 4, 50, 60, false}));

    // A file far larger than any the program writes is not read.
    WriteBytes(path, kHeader + std::string(TPlacementsFile::kMaxBytes, '\n'));
    // The header comes on top of kMaxBytes line feeds, so the file is over the limit by the
    // header's 31 bytes.
    EXPECT_EQ(TPlacementsFile::Read(path).Problems().size(), 1u);
    // Nor is a folder in its place.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(TPlacementsFile::Read(path).Problems().size(), 1u);
}

TEST(PlacementsFile, TheSetupKeyNamesEveryScreenWhateverTheirOrder)
{
    const TScreenInfo laptop{"eDP-1", 0, 0, 1366, 768};
    const TScreenInfo monitor{"HDMI-1", 1366, 0, 1920, 1080};
    // Each screen is written as name@left,top:widthxheight, and semicolons join the screens.
    EXPECT_EQ(ScreenSetupKey({laptop, monitor}), "eDP-1@0,0:1366x768;HDMI-1@1366,0:1920x1080");
    // The order in which screens are reported must not matter, or the same desk would lose its
    // placements when that order changes.
    EXPECT_EQ(ScreenSetupKey({monitor, laptop}), ScreenSetupKey({laptop, monitor}));
    EXPECT_NE(ScreenSetupKey({laptop}), ScreenSetupKey({laptop, monitor}));
    // The size is part of the key, so a changed resolution on the same screen counts as another
    // setup.
    EXPECT_NE(ScreenSetupKey({laptop}), ScreenSetupKey({{"eDP-1", 0, 0, 1920, 1080}}));
    // Without screens the key is still a word, which the line format needs.
    EXPECT_EQ(ScreenSetupKey({}), "none");
    // A name with spaces or separators still makes one word of the file.
    EXPECT_EQ(ScreenSetupKey({{"Dell U2415 ;@:%\xc3\xa9", 0, 0, 1, 1}}),
              "Dell%20U2415%20%3B%40%3A%25%C3%A9@0,0:1x1");
    // Even a screen name of 5000 characters must lead to a key that Set accepts.
    TPlacementsFile file;
    EXPECT_TRUE(
        file.Set(ScreenSetupKey({{std::string(5000, 'x'), 0, 0, 1, 1}}), "main", {0, 0, 1, 1, false}));
}

TEST(PlacementsFile, DockLayoutsRoundTripPerSetupAndHostileOnesAreRefused)
{
    TPlacementsFile file;
    // Layouts are stored as base64 text, which contains no blanks and so fits into one word of a
    // line.
    ASSERT_TRUE(file.SetLayout("a@0,0:800x600", "workspace", "AAAA/+8="));
    ASSERT_TRUE(file.Set("b@0,0:1920x1080", "main", {1, 2, 300, 400, false}));
    ASSERT_TRUE(file.SetLayout("b@0,0:1920x1080", "workspace", "QkJC"));
    // A setup that has only a layout keeps its place among the others when read back.
    ASSERT_TRUE(file.SetLayout("a@0,0:800x600", "workspace", "Q0ND"));
    // Setup a holds only a layout and was set again after b, so it comes first. Comparing the
    // texts shows that layout lines count for the order of setups just as window lines do.
    const TPlacementsFile read = TPlacementsFile::Parse(file.Text());
    EXPECT_TRUE(read.Problems().empty());
    EXPECT_EQ(read.Text(), file.Text());
    EXPECT_EQ(read.FindLayout("a@0,0:800x600", "workspace"), "Q0ND");
    EXPECT_EQ(read.FindLayout("b@0,0:1920x1080", "workspace"), "QkJC");
    EXPECT_EQ(read.FindLayout("b@0,0:1920x1080", "other"), std::nullopt);
    EXPECT_EQ(read.Find("b@0,0:1920x1080", "main"), (TWindowGeometry{1, 2, 300, 400, false}));

    const std::string tooLong(TPlacementsFile::kMaxLayoutLength + 1, 'A');
    // Refused are an empty layout, characters outside base64, a blank, and a layout one character
    // over the limit.
    for (const std::string& layout : {std::string(), std::string("not base64!"), std::string("a b"), tooLong})
        EXPECT_FALSE(file.SetLayout("a@0,0:800x600", "workspace", layout)) << layout.substr(0, 20);
    // The same rules apply when reading: a missing layout, one that is not base64, a dot in the
    // name, an overlong layout and a surplus word.
    const std::string lines[] = {"layout workspace a@0,0:800x600\n", "layout workspace ?? a@0,0:800x600\n",
                                 "layout work.space QUFB a@0,0:800x600\n",
                                 "layout workspace " + tooLong + " a@0,0:800x600\n",
                                 "layout workspace QUFB a@0,0:800x600 extra\n"};
    for (const std::string& line : lines) {
        // Each line is parsed on its own under a valid header, so the single problem can only come
        // from that line.
        const TPlacementsFile damaged = TPlacementsFile::Parse(kHeader + line);
        EXPECT_EQ(damaged.Problems().size(), 1u) << line.substr(0, 40);
        EXPECT_EQ(damaged.FindLayout("a@0,0:800x600", "workspace"), std::nullopt);
    }
}
