/*
 * Checks how settings are laid out in bytes, written to disk, read back and repaired when damaged,
 * and how window rectangles are brought back onto the screens. DefaultSettings supplies both the
 * expected values and the fallback handed to ReadSettings, while Custom supplies contrasting
 * values, so a test can tell which fields came from the file. Tests that need damaged input take
 * the output of SettingsBytes, cut or patch it at fixed offsets and put it on disk with
 * WriteBytes. Those offsets rest on a fixed part of 129 bytes, followed by a 32-bit length and the
 * language file name. The screen tests at the end work on plain rectangles and touch no files.
 */
#include "core/uSettingsFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

// Readable failure messages.
void PrintTo(const TFormPlacement& p, std::ostream* out)
{
    *out << "{" << p.Left << "," << p.Top << "," << p.Right << "," << p.Bottom << " v" << p.Visible << " s"
         << int(p.WindowState) << "}";
}
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads stand outside the
// anonymous namespace below. Moved into it, they would no longer be found and failures would print
// raw bytes.
void PrintTo(const TSettings& s, std::ostream* out)
{
    *out << "holds " << s.MainHoldsEditors;
    // Same order as the placements in the file, so the position of a wrong one in the message also
    // tells its offset: the n-th, counted from 0, starts at byte 1 + 18n.
    for (const TFormPlacement* p :
         {&s.MainShortPlacement, &s.MainTallPlacement, &s.EditorsPlacement, &s.VertexPlacement,
          &s.FragmentPlacement, &s.GeometryPlacement, &s.LogPlacement}) {
        *out << " ";
        PrintTo(*p, out);
    }
    *out << " mode " << int(s.EditorViewMode) << " big " << s.BigSymbols << " lang [" << s.LanguageFileName
         << "]";
}
void PrintTo(const TRect& r, std::ostream* out)
{
    *out << "{" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << "}";
}

namespace {

// Appends the value with its lowest byte first, whatever the byte order of the machine: 200
// becomes C8 00 00 00 and -5 becomes FB FF FF FF.
void Put32(std::string& bytes, std::int32_t value)
{
    // Shifting the unsigned copy brings in zero bits from the left, so negative values need no
    // special case.
    const auto raw = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((raw >> shift) & 0xFF);
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are flushed before a
    // test reads the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string FileBytes(const std::filesystem::path& path)
{
    // Stream buffer iterators skip no white space, and binary mode leaves line ends alone. Both
    // matter for an exact comparison of bytes.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Settings unlike the defaults in every field.
TSettings Custom()
{
    // The screen size only provides a starting point. The values set below are chosen so that
    // fields are hard to mix up: the placements have different coordinates, one of them negative,
    // and window states 0, 1 and 2 all occur.
    TSettings s = DefaultSettings(1600, 1200);
    s.MainHoldsEditors = true;
    s.MainShortPlacement = MakeFormPlacement(-10, 5, 900, 104, 0, true);
    s.MainTallPlacement = MakeFormPlacement(11, 12, 1013, 1014, 2, true);
    s.EditorsPlacement = MakeFormPlacement(21, 22, 623, 624, 0, true);
    s.VertexPlacement = MakeFormPlacement(31, 32, 633, 634, 1, false);
    s.FragmentPlacement = MakeFormPlacement(41, 42, 643, 644, 0, false);
    s.GeometryPlacement = MakeFormPlacement(51, 52, 653, 654, 0, false);
    s.LogPlacement = MakeFormPlacement(61, 62, 663, 664, 2, false);
    s.EditorViewMode = 2;
    s.BigSymbols = false;
    s.LanguageFileName = "Deutsch.lang";
    return s;
}

} // namespace

TEST(SettingsFile, DefaultsFollowTheScreenAndWriteTheDocumentedBytes)
{
    // 1600 x 1200: W/8 = 200, 3W/4 = 1200, 3H/4 + 100 = 1000, H/2 = 600, H - 250 = 950.
    std::string expected;
    expected += '\1'; // MainHoldsEditors
    // One row for each placement in file order: left, top, right, bottom, Visible. The first row
    // is 200 + 1200 = 1400 to the right and 100 + 1000 = 1100 to the bottom.
    const std::int32_t placements[7][5] = {
        {200, 100, 1400, 1100, 1}, {200, 100, 1400, 1100, 1}, {200, 250, 1400, 850, 0},
        {200, 250, 1300, 750, 1},  {250, 300, 1350, 800, 1},  {300, 350, 1400, 850, 1},
        {200, 950, 1400, 1100, 1},
    };
    // The loop has to bind by reference: the address comparison below recognises the second row,
    // and a copy of it would never compare equal.
    for (const auto& p : placements) {
        for (int i = 0; i < 4; ++i)
            Put32(expected, p[i]);
        expected += static_cast<char>(p[4]); // Visible
        // WindowState: normal, but the workspace's tall main window starts maximised.
        expected += &p == &placements[1] ? '\2' : '\0';
    }
    expected += '\3'; // EditorViewMode: the workspace
    expected += '\1'; // BigSymbols
    // 1 flag, 7 placements of 4 * 4 + 2 = 18 bytes and 2 closing bytes make 129. The tests that
    // cut or patch files count on this size.
    ASSERT_EQ(expected.size(), 129u);
    Put32(expected, 12);
    expected += "english.lang";

    TempDir dir;
    // The temporary folder starts empty, so the writer has to create the data folder itself.
    WriteSettings(dir / "data/settings.dat", DefaultSettings(1600, 1200));
    EXPECT_EQ(FileBytes(dir / "data/settings.dat"), expected);

    // Integer divisions on a screen that does not divide evenly.
    const TSettings odd = DefaultSettings(1366, 768);
    // 1366 / 8 = 170, 3 * 1366 / 4 = 1024 and 768 / 2 = 384, all rounded down. The vertex window
    // is 100 smaller than the shares in both directions, hence 924 and 284.
    EXPECT_EQ(odd.VertexPlacement, MakeFormPlacement(170, 250, 170 + 924, 250 + 284, 0, true));
    EXPECT_EQ(odd.LogPlacement, MakeFormPlacement(170, 518, 170 + 1024, 668, 0, true));
    EXPECT_EQ(odd.MainTallPlacement, MakeFormPlacement(170, 100, 170 + 1024, 100 + 676, 2, true));
}

TEST(SettingsFile, TheDefaultMainWindowHoldsItsToolBar)
{
    // 800 x 500 logical pixels, as a 1600 x 1000 screen at scale 2: three quarters are 600.
    const struct {
        std::int32_t toolBar, left, width;
    } cases[] = {
        {0, 100, 600},   // no demand: the usual share
        {560, 100, 600}, // the share is enough
        {640, 100, 640}, // wider, still at W/8
        {760, 40, 760},  // moved left so that it stays on the screen
        {900, 0, 800},   // never wider than the screen
    };
    // The width is the larger of 600 and the tool bar, capped at 800; the left edge is the smaller
    // of 100 and 800 - width. For 760 that gives 800 - 760 = 40. The height stays 3 * 500 / 4 +
    // 100 = 475.
    for (const auto& c : cases) {
        const TSettings settings = DefaultSettings(800, 500, c.toolBar);
        // The tall window starts maximised; its normal bounds are the short one's.
        EXPECT_EQ(settings.MainShortPlacement,
                  MakeFormPlacement(c.left, 100, c.left + c.width, 100 + 475, 0, true))
            << c.toolBar;
        EXPECT_EQ(settings.MainTallPlacement,
                  MakeFormPlacement(c.left, 100, c.left + c.width, 100 + 475, 2, true))
            << c.toolBar;
        // The tool bar's demand concerns the main window only, so the editors window must match a
        // call made without it.
        EXPECT_EQ(settings.EditorsPlacement, DefaultSettings(800, 500).EditorsPlacement);
    }
}

TEST(SettingsFile, WrittenSettingsReadBackAndReplaceTheOldFile)
{
    TempDir dir;
    const auto path = dir / "settings.dat";
    WriteBytes(path, std::string(400, 'x'));
    WriteSettings(path, Custom());
    // The fallback belongs to a different screen, so a placement that was not read from the file
    // would show up as a difference.
    EXPECT_EQ(ReadSettings(path, DefaultSettings(800, 600)), Custom());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1); // no temporary left

    // Missing file: the defaults given.
    EXPECT_EQ(ReadSettings(dir / "none.dat", DefaultSettings(800, 600)), DefaultSettings(800, 600));
}

TEST(SettingsFile, ShortFileKeepsTheDefaultsOfTheFieldsItLacks)
{
    TempDir dir;
    const auto path = dir / "settings.dat";
    const TSettings defaults = DefaultSettings(1600, 1200);
    // 129 fixed bytes, 4 for the length and 12 for the name: 145 in all. The cuts below are taken
    // from the front of this text, and expected loses one more field as the cuts get shorter.
    const std::string full = SettingsBytes(Custom());

    // Exactly 129 bytes: the stored layout, the default language.
    WriteBytes(path, full.substr(0, 129));
    TSettings expected = Custom();
    expected.LanguageFileName = "english.lang";
    EXPECT_EQ(ReadSettings(path, defaults), expected);

    // 131 bytes: the length of the name is cut off.
    WriteBytes(path, full.substr(0, 131));
    EXPECT_EQ(ReadSettings(path, defaults), expected);

    // 128 bytes: BigSymbols missing.
    WriteBytes(path, full.substr(0, 128));
    expected.BigSymbols = true;
    EXPECT_EQ(ReadSettings(path, defaults), expected);

    // 1 + 18 + 10 bytes: the flag and the first placement; a placement cut in half keeps its default.
    WriteBytes(path, full.substr(0, 29));
    // Starts over from the defaults, because 29 bytes hold only the flag, one whole placement and
    // 10 of the 18 bytes of the next.
    expected = defaults;
    expected.MainHoldsEditors = true;
    expected.MainShortPlacement = Custom().MainShortPlacement;
    EXPECT_EQ(ReadSettings(path, defaults), expected);

    WriteBytes(path, "");
    EXPECT_EQ(ReadSettings(path, defaults), defaults);
}

TEST(SettingsFile, DamagedValuesAreReplacedOneByOne)
{
    TempDir dir;
    const auto path = dir / "settings.dat";
    const TSettings defaults = DefaultSettings(1600, 1200);
    // Leaves out the length and the name, so each case can attach its own ending to a valid fixed
    // part.
    const std::string fixed = SettingsBytes(Custom()).substr(0, 129);
    auto withName = [&](const std::string& name) {
        std::string bytes = fixed;
        Put32(bytes, static_cast<std::int32_t>(name.size()));
        return bytes + name;
    };
    // Writes a length that need not agree with the bytes that follow, which withName cannot do.
    auto withLength = [&](std::int32_t length, const std::string& tail) {
        std::string bytes = fixed;
        Put32(bytes, length);
        return bytes + tail;
    };
    // Overwrites bytes in place without changing the file's size, so the fields behind the patch
    // keep their offsets. Replacements containing zero bytes need an explicit size, as a plain
    // literal would end at the first one.
    auto patched = [&](std::size_t offset, const std::string& replacement) {
        std::string bytes = withName("Deutsch.lang");
        bytes.replace(offset, replacement.size(), replacement);
        return bytes;
    };
    auto customWith = [](auto change) {
        TSettings s = Custom();
        change(s);
        return s;
    };
    const auto defaultName = [](TSettings& s) { s.LanguageFileName = "english.lang"; };
    // As a placement this has left equal to right and top equal to bottom, so the window has no
    // area.
    std::string zeroPlacement(18, '\0');

    // There are three outcomes. A name length reaching past the end of the file discards
    // everything, the fixed part included. A name that is complete but unusable, or a negative
    // length, costs only the name. A bad value in the fixed part costs its own field: a view mode
    // above 3 or a window state above 2 becomes 0, while a rectangle without a positive width and
    // height brings back the whole default placement.
    const struct {
        const char* what;
        std::string bytes;
        TSettings expected;
    } cases[] = {
        {"name longer than the file", withLength(0x7FFFFFFF, "abc"), defaults},
        {"name cut off", withLength(20, "abcde"), defaults},
        {"negative length", withLength(-5, "abc"), customWith(defaultName)},
        {"empty name", withName(""), customWith(defaultName)},
        {"parent folder", withName(".."), customWith(defaultName)},
        {"path up", withName("../../home/u/.bashrc"), customWith(defaultName)},
        {"absolute path", withName("/etc/passwd"), customWith(defaultName)},
        {"sub folder", withName("sub/x.lang"), customWith(defaultName)},
        {"backslash", withName("..\\x.lang"), customWith(defaultName)},
        {"nul byte", withName(std::string("x\0y.lang", 8)), customWith(defaultName)},
        {"name too long", withName(std::string(300, 'n')), customWith(defaultName)},
        {"longest name", withName(std::string(255, 'n')),
         customWith([](TSettings& s) { s.LanguageFileName = std::string(255, 'n'); })},
        {"bytes after the name", withName("Deutsch.lang") + "trailing", Custom()},
        {"view mode 3", patched(127, "\x03"), customWith([](TSettings& s) { s.EditorViewMode = 3; })},
        {"view mode 4", patched(127, "\x04"), customWith([](TSettings& s) { s.EditorViewMode = 0; })},
        {"view mode 255", patched(127, "\xFF"), customWith([](TSettings& s) { s.EditorViewMode = 0; })},
        {"window state 9", patched(19 + 17, "\x09"),
         customWith([](TSettings& s) { s.MainTallPlacement.WindowState = 0; })},
        {"0x0 placement", patched(37, zeroPlacement),
         customWith([&](TSettings& s) { s.EditorsPlacement = defaults.EditorsPlacement; })},
        {"right left of left", patched(55 + 8, std::string("\x00\x00\x00\x80", 4)),
         customWith([&](TSettings& s) { s.VertexPlacement = defaults.VertexPlacement; })},
        {"no height", patched(109 + 12, std::string("\x3E\x00\x00\x00", 4)),
         customWith([&](TSettings& s) { s.LogPlacement = defaults.LogPlacement; })},
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        EXPECT_EQ(ReadSettings(path, defaults), c.expected) << c.what;
    }
}

TEST(SettingsFile, AnyBytesGiveUsableSettings)
{
    TempDir dir;
    const auto path = dir / "settings.dat";
    const TSettings defaults = DefaultSettings(1600, 1200);
    // The fixed seed repeats the same bytes on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    // Sizes on both sides of the layout's borders: 128 lacks the last fixed byte, 129 ends before
    // the length, 132 cuts the length short and 133 ends right after it.
    const std::size_t sizes[] = {1, 17, 128, 129, 132, 133, 140, 400, 70000};
    for (int round = 0; round < 40; ++round) {
        std::string bytes(sizes[round % std::size(sizes)], '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 4 == 0 ? random() % 3 : random()); // many small values
        WriteBytes(path, bytes);
        const TSettings s = ReadSettings(path, defaults);
        EXPECT_LE(s.EditorViewMode, 3);
        for (const TFormPlacement* p :
             {&s.MainShortPlacement, &s.MainTallPlacement, &s.EditorsPlacement, &s.VertexPlacement,
              &s.FragmentPlacement, &s.GeometryPlacement, &s.LogPlacement}) {
            // Widened before subtracting, since the difference of two 32-bit coordinates can
            // overflow 32 bits.
            EXPECT_GT(std::int64_t{p->Right} - p->Left, 0);
            EXPECT_GT(std::int64_t{p->Bottom} - p->Top, 0);
            EXPECT_LE(p->WindowState, 2);
        }
        EXPECT_FALSE(s.LanguageFileName.empty());
        EXPECT_EQ(s.LanguageFileName.find('/'), std::string::npos);
    }

    // Not a regular file: a folder, and a FIFO that would block a reader forever.
    std::filesystem::create_directories(dir / "folder.dat");
    EXPECT_EQ(ReadSettings(dir / "folder.dat", defaults), defaults);
    // A reader that opened this in the ordinary blocking way would make the test hang here rather
    // than fail.
    ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
    EXPECT_EQ(ReadSettings(dir / "fifo.dat", defaults), defaults);
}

TEST(SettingsFile, WriteFailureThrowsAndLeavesWhatWasThere)
{
    TempDir dir;
    // A folder where the file should be: the rename fails even for root.
    const auto blocked = dir / "blocked.dat";
    // The folder inside keeps the target from being empty, and the check after the failed write
    // shows that its contents survived.
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_THROW(WriteSettings(blocked, Custom()), EStreamError);
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1); // no temporary left

    const auto path = dir / "data/settings.dat";
    WriteSettings(path, Custom());
    if (::geteuid() != 0) { // a read-only folder stops everyone but root
        std::filesystem::permissions(dir / "data",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        // EXPECT rather than ASSERT: the test must go on after a failure, or the folder would keep
        // its read-only rights and could not be cleaned up.
        EXPECT_THROW(WriteSettings(path, DefaultSettings(800, 600)), EStreamError);
        std::filesystem::permissions(dir / "data", std::filesystem::perms::owner_all);
    }
    EXPECT_EQ(ReadSettings(path, DefaultSettings(800, 600)), Custom());
}

TEST(SettingsFile, KeepOnScreensMovesOnlyWindowsWhoseTitleBarIsOff)
{
    // Two screens side by side, the right one lower and shorter.
    const std::vector<TRect> screens = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    // The distance from here to a screen does not fit in 32 bits, so the far-away case also
    // exercises the arithmetic.
    const std::int32_t minInt = std::numeric_limits<std::int32_t>::min();
    // A window stays put while a strip at its top, 30 high and 100 wide, or the window's own size
    // if smaller, lies on one screen. Otherwise it moves just far enough and keeps its size. With
    // right edge 99 only 99 columns show, so it shifts by 1; a top of 1060 goes to 1080 - 30 =
    // 1050. The 50 wide window across both screens shows 10 columns on one and 40 on the other,
    // and goes wholly to the second.
    const struct {
        const char* what;
        TRect window;
        TRect expected;
    } cases[] = {
        {"inside", {100, 100, 900, 700}, {100, 100, 900, 700}},
        {"across both screens", {1500, 50, 2500, 650}, {1500, 50, 2500, 650}},
        {"body below the screen", {100, 1000, 900, 1600}, {100, 1000, 900, 1600}},
        {"mostly off to the left", {-700, 10, 101, 500}, {-700, 10, 101, 500}},
        {"too little grip at the left", {-800, 10, 99, 500}, {-799, 10, 100, 500}},
        {"far right: nearest screen", {5000, 10, 5800, 500}, {3100, 10, 3900, 500}},
        {"above", {100, -500, 900, 100}, {100, 0, 900, 600}},
        {"title bar below", {100, 1060, 900, 1660}, {100, 1050, 900, 1650}},
        {"under the shorter screen", {2500, 1010, 2900, 1300}, {2500, 994, 2900, 1284}},
        {"low window keeps its size", {100, 2000, 900, 2010}, {100, 1070, 900, 1080}},
        {"narrow window across two screens", {1910, 100, 1960, 200}, {1920, 100, 1970, 200}},
        {"narrow window half off", {-20, 100, 30, 200}, {0, 100, 50, 200}},
        {"far from everything", {minInt, minInt, minInt + 800, minInt + 600}, {-700, 0, 100, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepOnScreens(c.window, screens), c.expected) << c.what;

    // Without any screen there is nothing to measure against, and the rectangle comes back
    // unchanged.
    EXPECT_EQ(KeepOnScreens({5000, 5000, 5100, 5100}, {}), (TRect{5000, 5000, 5100, 5100}));
    // A screen without area is no place for a window.
    EXPECT_EQ(KeepOnScreens({5000, 10, 5800, 500}, {{0, 0, 0, 0}, {0, 0, 1920, 1080}}),
              (TRect{1820, 10, 2620, 500}));
}
