/*
 * Checks how a language folder is listed and how single texts are read out of a language file. The
 * tests lay out small folders in a TempDir, mostly through WriteFile, and compare what
 * ListLanguageFiles or LanguageFileText returns. Calls that meet a FIFO run under FinishesWithin,
 * so a blocked read shows up as a failed assertion.
 */
#include "core/uLanguageFiles.h"
#include "support/Deadline.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a test reads it. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(LanguageFiles, ListsLangFilesOfAnyCaseSortedByNameWithTheirFirstLine)
{
    TempDir dir;
    WriteFile(dir / "lang/english.lang", "English\r\nStrings\r\n");
    // Differs from english.lang only in case, so the test needs a file system that keeps the two
    // apart.
    WriteFile(dir / "lang/English.lang", "English (capitals)\n");
    WriteFile(dir / "lang/readme.LANG", "Readme\rsecond");
    WriteFile(dir / "lang/readme.txt", "not a language\r\n");
    WriteFile(dir / "lang/blank.lang", "\r\nStrings\r\n");
    WriteFile(dir / "lang/empty.lang", "");
    WriteFile(dir / "lang/noend.lang", "Only line");
    std::filesystem::create_directories(dir / "lang/folder.lang");

    const std::vector<TLanguageFile> files = ListLanguageFiles(dir / "lang");
    std::vector<std::pair<std::string, std::string>> got;
    for (const TLanguageFile& file : files)
        got.emplace_back(file.FileName, file.Caption);
    // In byte order 'E' (0x45) sorts before 'b' (0x62). An empty first line gives an empty
    // caption, whereas a file without any bytes is shown under its file name.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"English.lang", "English (capitals)"},
        {"blank.lang", ""},
        {"empty.lang", "empty.lang"},
        {"english.lang", "English"},
        {"noend.lang", "Only line"},
        {"readme.LANG", "Readme"},
    };
    EXPECT_EQ(got, expected);
}

TEST(LanguageFiles, MissingFolderGivesNoLanguages)
{
    TempDir dir;
    EXPECT_TRUE(ListLanguageFiles(dir / "lang").empty());
}

TEST(LanguageFiles, CaptionOfAFileWithoutLineBreaksIsCut)
{
    TempDir dir;
    WriteFile(dir / "lang/huge.lang", std::string(1 << 20, 'x'));
    const std::vector<TLanguageFile> files = ListLanguageFiles(dir / "lang");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_LT(files[0].Caption.size(), 8192u);
    EXPECT_EQ(files[0].Caption.find_first_not_of('x'), std::string::npos);
}

TEST(LanguageFiles, AFifoIsListedUnderItsNameWithoutBeingRead)
{
    TempDir dir;
    WriteFile(dir / "lang/english.lang", "English\r\n");
    ASSERT_EQ(::mkfifo((dir / "lang/pipe.lang").c_str(), 0600), 0);
    std::vector<TLanguageFile> files;
    // Opening a FIFO for reading normally waits for a writer, and there is none here.
    ASSERT_TRUE(FinishesWithin([&] { files = ListLanguageFiles(dir / "lang"); }));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].FileName, "pipe.lang");
    EXPECT_EQ(files[1].Caption, "pipe.lang");
}

TEST(LanguageFiles, OneTextReadStraightFromTheFile)
{
    TempDir dir;
    WriteFile(dir / "lang/english.lang", "English\r\nStrings\r\n\r\nfirst#13#10second\r\n");
    ASSERT_EQ(::mkfifo((dir / "lang/pipe.lang").c_str(), 0600), 0);
    const struct {
        const char* file;
        std::int32_t number;
        std::string text;
    } cases[] = {
        {"english.lang", 0, "English"}, {"english.lang", 1, "Strings"},
        {"english.lang", 2, ""},        {"english.lang", 3, "first\r\nsecond"},
        {"english.lang", 4, ""},        {"english.lang", -1, ""},
        {"missing.lang", 0, ""},        {"pipe.lang", 0, ""},
    };
    for (const auto& c : cases) {
        std::string text = "(blocked)";
        ASSERT_TRUE(FinishesWithin([&] { text = LanguageFileText(dir / "lang" / c.file, c.number); }));
        EXPECT_EQ(text, c.text) << c.file << " " << c.number;
    }
}
