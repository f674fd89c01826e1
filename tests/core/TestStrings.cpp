/*
 * Checks the table of numbered strings, whose names and free marks come from a catalogue stream
 * and whose texts come from language files with one line per number. Each test works in its own
 * temporary folder and reads the catalogue first, because the entries must exist before texts are
 * set or a language is loaded. Edits stay in memory until SaveLanguage, or a further LoadLanguage,
 * writes them to the current language's file.
 */
#include "core/language/uUtils.h"
#include "core/language/uglslStrings.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // An ofstream creates no folders, so the parent has to exist first. Binary mode keeps CR and
    // LF exactly as the test gives them, and the temporary stream closes the file at the end of
    // its statement.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::filesystem::path& path)
{
    return ReadFileBytes(path);
}

// A table of `count` entries as the database reader leaves it.
void ReadCatalogue(TglslStrings& strings, int count)
{
    TMemoryStream stream;
    // The layout is the entry count, then number, free mark and name for each entry. Nothing is
    // marked free here, so NewString has to append until a test deletes something.
    WriteInt(count, stream);
    for (int i = 0; i < count; ++i) {
        WriteInt(i, stream);
        WriteBool(false, stream);
        WriteString("S" + std::to_string(i), stream);
    }
    stream.SetPosition(0);
    strings.ReadFromStream(stream);
}

} // namespace

TEST(Strings, NewStringAppendsThenReusesDeletedEntries)
{
    TempDir dir;
    TglslStrings strings(dir / "lang");
    ReadCatalogue(strings, 10);
    TglslString* added = strings.NewString();
    // The catalogue holds numbers 0 to 9, so the appended entry is 10, padded to five digits in
    // its name.
    EXPECT_EQ(added->Number, 10);
    EXPECT_EQ(added->Name, "NEW_STRING 00010");

    strings.SetText(3, "three");
    strings.DeleteString(3);
    EXPECT_EQ(strings.GetEntry(3), nullptr);
    TglslString* reused = strings.NewString();
    EXPECT_EQ(reused->Number, 3);
    EXPECT_EQ(reused->Name, "NEW_STRING 00003");
    ASSERT_NE(reused->Text, nullptr);
    // A reused entry starts with an empty text; the old "three" must not come back.
    EXPECT_EQ(*reused->Text, "");
    // Ten entries and the appended one: deleting and reusing number 3 leaves the count alone.
    EXPECT_EQ(strings.Count(), 11);
}

TEST(Strings, GetTextFallsBackForMissingTexts)
{
    TempDir dir;
    TglslStrings strings(dir / "lang");
    ReadCatalogue(strings, 3);
    strings.SetText(0, "zero");
    EXPECT_EQ(strings.GetText(0), "zero");
    EXPECT_EQ(strings.GetText(1), "[unknown String]"); // no slot
    strings.SetText(2, "");
    EXPECT_EQ(strings.GetText(2), "[unknown String]"); // empty text
    EXPECT_EQ(strings.GetText(-1), "[unknown String]");
    EXPECT_EQ(strings.GetText(3), "[unknown String]");
    // An empty text counts as none here too: the result is null, not a pointer to an empty string.
    EXPECT_EQ(strings.TextRef(2), nullptr);
}

TEST(Strings, ShortLanguageFileLeavesLaterNumbersWithoutText)
{
    TempDir dir;
    // CR LF, a lone LF and a lone CR each end one line, so "a" to "e" become numbers 0 to 4.
    WriteFile(dir / "lang/test.lang", "a\r\nb\nc\rd\r\ne\r\n");
    TglslStrings strings(dir / "lang");
    ReadCatalogue(strings, 8);
    ASSERT_TRUE(strings.LoadLanguage("test.lang"));
    EXPECT_EQ(strings.GetText(0), "a");
    EXPECT_EQ(strings.GetText(3), "d");
    EXPECT_EQ(strings.GetText(4), "e");
    for (int n = 5; n < 8; ++n)
        EXPECT_EQ(strings.GetText(n), "[unknown String]");
    EXPECT_EQ(strings.CurrentLanguage(), "test.lang");
    // A failed load must leave the current language name as it was, since later saves depend on
    // it.
    EXPECT_FALSE(strings.LoadLanguage("missing.lang"));
    EXPECT_EQ(strings.CurrentLanguage(), "test.lang");
}

TEST(Strings, LineBreakMarkRoundTrips)
{
    TempDir dir;
    // In the file a line break within a text is spelled #13#10, because a real one would start the
    // text of the next number.
    WriteFile(dir / "lang/l.lang", "first#13#10second\r\nplain\r\n");
    TglslStrings strings(dir / "lang");
    ReadCatalogue(strings, 2);
    ASSERT_TRUE(strings.LoadLanguage("l.lang"));
    EXPECT_EQ(strings.GetText(0), "first\r\nsecond");
    ASSERT_TRUE(strings.SaveLanguage("l.lang"));
    EXPECT_EQ(ReadFile(dir / "lang/l.lang"), "first#13#10second\r\nplain\r\n");
}

TEST(Strings, LoneLineBreaksInATextCannotSplitTheFile)
{
    TempDir dir;
    TglslStrings strings(dir / "lang");
    ReadCatalogue(strings, 3);
    strings.SetText(0, "a\nb");
    strings.SetText(1, "c\rd");
    strings.SetText(2, "e");
    ASSERT_TRUE(strings.SaveLanguage("x.lang"));
    // Either lone break is written as the full mark, so each text stays on one line and "e"
    // remains on the line of number 2.
    EXPECT_EQ(ReadFile(dir / "lang/x.lang"), "a#13#10b\r\nc#13#10d\r\ne\r\n");
}

TEST(Strings, SavingNeverShortensTheLanguageFile)
{
    TempDir dir;
    WriteFile(dir / "lang/english.lang", "zero\r\none\r\ntwo\r\nthree\r\n");
    TglslStrings strings(dir / "lang");
    ReadCatalogue(strings, 2); // a catalogue shorter than the file, as after a damaged database
    ASSERT_TRUE(strings.LoadLanguage("english.lang"));
    strings.SetText(1, "ONE");
    ASSERT_TRUE(strings.SaveLanguage("english.lang"));
    EXPECT_EQ(ReadFile(dir / "lang/english.lang"), "zero\r\nONE\r\ntwo\r\nthree\r\n");

    // A new string takes the next number; its own (empty) text wins over the kept line.
    strings.NewString();
    ASSERT_TRUE(strings.SaveLanguage("english.lang"));
    EXPECT_EQ(ReadFile(dir / "lang/english.lang"), "zero\r\nONE\r\n\r\nthree\r\n");
}

TEST(Strings, LoadingAnotherLanguageSavesTheCurrentOneFirst)
{
    TempDir dir;
    WriteFile(dir / "lang/a.lang", "A0\r\nA1\r\n");
    WriteFile(dir / "lang/b.lang", "B0\r\nB1\r\n");
    TglslStrings strings(dir / "lang");
    ReadCatalogue(strings, 2);
    ASSERT_TRUE(strings.LoadLanguage("a.lang"));
    strings.SetText(1, "edited");
    // Loading has a side effect on disk: a.lang receives the edit before the texts of b.lang
    // replace those in memory.
    ASSERT_TRUE(strings.LoadLanguage("b.lang"));
    EXPECT_EQ(strings.GetText(1), "B1");
    EXPECT_EQ(ReadFile(dir / "lang/a.lang"), "A0\r\nedited\r\n");
}

TEST(Strings, ChoosingTheLoadedLanguageAgainKeepsTheTextsEditedInMemory)
{
    TempDir dir;
    WriteFile(dir / "lang/a.lang", "A0\r\nA1\r\n");
    TglslStrings strings(dir / "lang");
    ReadCatalogue(strings, 2);
    ASSERT_TRUE(strings.LoadLanguage("a.lang"));
    strings.SetText(1, "edited");
    // Loading the same name again writes the edit out and keeps it, so this call cannot be used to
    // discard edits.
    ASSERT_TRUE(strings.LoadLanguage("a.lang"));
    EXPECT_EQ(strings.GetText(1), "edited");
    EXPECT_EQ(ReadFile(dir / "lang/a.lang"), "A0\r\nedited\r\n");
}

TEST(Strings, LanguageNameCannotLeaveTheLanguageFolder)
{
    TempDir dir;
    WriteFile(dir / "secret.lang", "outside\r\n");
    TglslStrings strings(dir / "lang");
    ReadCatalogue(strings, 1);
    EXPECT_FALSE(strings.LoadLanguage("../secret.lang"));
    // Saving succeeds but uses only the last part of the name, so the file lands inside the
    // language folder.
    ASSERT_TRUE(strings.SaveLanguage("../escape.lang"));
    EXPECT_TRUE(std::filesystem::exists(dir / "lang/escape.lang"));
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.lang"));
}

TEST(Strings, CatalogueSectionKeepsEntriesWithoutTextInUse)
{
    // A language file shorter than the catalogue leaves the later numbers without a slot; saving must
    // not free them, or the next new string would take a number that elements use as description.
    TempDir dir;
    WriteFile(dir / "lang/short.lang", "zero\r\n");
    TglslStrings strings(dir / "lang");
    ReadCatalogue(strings, 3);
    strings.DeleteString(2);
    // The file has a line for number 0 only, so 1 and 2 both lack a text while only 2 was deleted.
    ASSERT_TRUE(strings.LoadLanguage("short.lang"));
    TMemoryStream out;
    strings.WriteToStream(out);

    TMemoryStream expected;
    WriteInt(3, expected);
    for (int i = 0; i < 3; ++i) {
        WriteInt(i, expected);
        WriteBool(i == 2, expected); // only the entry deleted on purpose is free
        WriteString("S" + std::to_string(i), expected);
    }
    EXPECT_EQ(out.Bytes(), expected.Bytes());

    out.SetPosition(0);
    TglslStrings reread(dir / "lang");
    reread.ReadFromStream(out);
    ASSERT_TRUE(reread.LoadLanguage("short.lang"));
    // Number 2 is free and goes first. Number 1 is in use despite its missing text, so the next
    // call appends 3.
    EXPECT_EQ(reread.NewString()->Number, 2);
    EXPECT_EQ(reread.NewString()->Number, 3);
    EXPECT_EQ(reread.GetText(0), "zero");
}

TEST(Strings, SortsChangeOnlyTheOrder)
{
    TempDir dir;
    TglslStrings strings(dir / "lang");
    ReadCatalogue(strings, 3);
    strings.SetText(0, "b");
    strings.SetText(2, "a");
    strings.GetEntry(0)->Name = "zz";
    // GetEntry takes a position, which equals the number only while the table is sorted by number.
    // By text the order is 1 without a text, 2 with "a", then 0 with "b".
    strings.SortByText();
    EXPECT_EQ(strings.GetEntry(0)->Number, 1); // no slot comes first
    EXPECT_EQ(strings.GetEntry(1)->Number, 2);
    strings.SortByName();
    // The names are now S1, S2 and zz, which puts number 0 last.
    EXPECT_EQ(strings.GetEntry(2)->Name, "zz");
    strings.SortByNumber();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(strings.GetEntry(i)->Number, i);
}
