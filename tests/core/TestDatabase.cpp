/*
 * Runs TglslData through saving and loading in throwaway directories and checks the bytes on disk,
 * the reported messages and what is left in memory. Most tests fill a small sample, save it,
 * damage or block the file, and then load or save through a second instance on the same directory.
 * The database file holds counts, names and attributes, while the string texts travel in a
 * separate language file, so a test that needs texts loads the database first and the language
 * after it. The last test covers the atomic file replacement by itself.
 */
#include "core/language/uAttributeMarkup.h"
#include "core/language/uglslData.h"
#include "support/Deadline.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A small but complete database: every section holds something.
void FillSample(TglslData& data)
{
    // Three entries are created but texts are set for numbers 0 and 1, so the sample also carries
    // an entry without text. The vec4 type below refers to text 1 through its DescriptionNumber.
    for (int i = 0; i < 3; ++i)
        data.Strings.NewString();
    data.Strings.SetText(0, "English");
    data.Strings.SetText(1, "A floating-point vector of four components.");
    data.Directives.Words = {"version", "define"};
    data.Keywords.Words = {"uniform", "const"};
    TglslType* vec4 = data.Types.AddNew();
    vec4->Name = "vec4";
    vec4->DescriptionNumber = 1;
    TglslType* light = data.Types.AddNew();
    light->Name = "gl_LightSourceParameters";
    light->IsStruct = true;
    light->Items.AddNew()->Name = "ambient";
    TglslVariable* color = data.Variables.AddNew();
    color->Name = "gl_FragColor";
    color->TypeName = "vec4";
    // Stages is a bit mask with one bit per shader stage; 2 is 1 << 1, the fragment stage.
    color->Stages = 2;
    TglslFunction* abs = data.Functions.AddNew();
    abs->Name = "abs";
    TglslOverload* o = abs->Items.AddNew();
    // Overload names are two-digit running numbers, so the first overload is "00".
    o->Name = "00";
    o->ReturnType = "float";
    o->Items.AddNew()->Name = "x";
    TglslConstant* maxLights = data.Constants.AddNew();
    maxLights->Name = "gl_MaxLights";
    maxLights->Value = 8;
    // 255 differs from the default foreground of 32768, which lets the tests tell a loaded
    // attribute section from an untouched one.
    data.Highlighter().CommentAttri().SetForeground(255);
}

// The path follows from the directory given to the constructor, so this works on an instance that
// has not loaded anything yet.
std::string FileBytes(const TglslData& data)
{
    return ReadFileBytes(data.FilePath());
}

} // namespace

// Builds the expected file by hand: an empty section is a bare zero count, so seven zeros and then
// the default attributes make up the eight sections. An absent file is a normal first start and
// gives no message.
TEST(Database, MissingFileGivesAnEmptyDatabaseAndSavingWritesEightSections)
{
    TempDir dir;
    RecordingReporter reporter;
    TglslData data(dir.Path(), &reporter);
    data.LoadDatabase();
    EXPECT_EQ(data.Types.Count() + data.Variables.Count() + data.Functions.Count() + data.Constants.Count(),
              0);
    EXPECT_EQ(data.Strings.Count(), 0);
    ASSERT_TRUE(data.SaveDatabase());
    EXPECT_TRUE(reporter.messages.empty());

    TSynHighlighterGLSL defaults;
    TMemoryStream expected;
    for (int section = 0; section < 7; ++section)
        WriteInt(0, expected);
    defaults.SaveAttributes(expected);
    EXPECT_EQ(FileBytes(data), expected.Bytes());
}

TEST(Database, DefaultAttributeSectionText)
{
    TSynHighlighterGLSL h;
    const std::string text = h.AttributesText();
    // The search finds the first blank line, and the added 4 takes in its two line breaks, so
    // exactly one attribute block is compared.
    EXPECT_EQ(text.substr(0, text.find("\r\n\r\n") + 4),
              "[Comment]\r\nBackground=536870911\r\nForeground=32768\r\nStyle=2\r\n\r\n");
    EXPECT_NE(text.find("[Direct_ReservedWord]\r\nBackground=536870911\r\nForeground=32768\r\nStyle=3\r\n"),
              std::string::npos);
    // Name-sorted order.
    EXPECT_LT(text.find("[Const_ReservedWord]"), text.find("[Direct_ReservedWord]"));
    EXPECT_LT(text.find("[Type_ReservedWord]"), text.find("[Var_ReservedWord]"));
}

// Besides the bytes, a few loaded values are checked, because a loader that ignored the same parts
// twice could otherwise hide behind matching output.
TEST(Database, SaveLoadSaveGivesTheSameBytes)
{
    TempDir dir;
    {
        TglslData data(dir.Path(), nullptr);
        FillSample(data);
        // SaveDatabase does not carry the texts; without this file, GetText(1) below would have
        // nothing to return.
        data.Strings.SaveLanguage("english.lang");
        ASSERT_TRUE(data.SaveDatabase());
    }
    TglslData first(dir.Path(), nullptr);
    // The bytes are taken before loading and saving, since the later save overwrites this very
    // file.
    const std::string saved = FileBytes(first);
    first.LoadDatabase();
    first.Strings.LoadLanguage("english.lang");
    EXPECT_EQ(first.Functions.Item(0)->Item(0)->Item(0)->Name, "x");
    EXPECT_EQ(first.Highlighter().CommentAttri().Foreground(), 255);
    EXPECT_EQ(first.Strings.GetText(1), "A floating-point vector of four components.");
    ASSERT_TRUE(first.SaveDatabase());
    EXPECT_EQ(FileBytes(first), saved);
}

// Cuts the file at a computed place instead of a fixed offset, so the test keeps working when the
// sample changes size.
TEST(Database, FileCutInsideTheFunctionsKeepsWhatWasReadAndShowsMessage77)
{
    TempDir dir;
    std::string whole;
    std::size_t functionsStart = 0;
    {
        TglslData data(dir.Path(), nullptr);
        FillSample(data);
        TMemoryStream stream;
        // Writing the first five sections in file order gives the offset at which the functions
        // begin. A section added or moved before the functions has to be repeated here.
        data.Strings.WriteToStream(stream);
        data.Directives.SaveToStream(stream);
        data.Keywords.SaveToStream(stream);
        data.Types.WriteToStream(stream);
        data.Variables.WriteToStream(stream);
        functionsStart = stream.Bytes().size();
        // The stream is emptied so that the whole database starts at byte 0 and functionsStart is
        // a valid offset into it.
        stream.Clear();
        data.WriteTo(stream);
        whole = stream.Bytes();
    }
    // Ten bytes into the functions is past their count but inside the first record.
    WriteFile(dir / "data/glslData.dat", whole.substr(0, functionsStart + 10));

    RecordingReporter reporter;
    TglslData data(dir.Path(), &reporter);
    data.LoadDatabase();
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_NE(reporter.messages[0].find("ends early"), std::string::npos);
    EXPECT_EQ(data.Types.Count(), 2);
    EXPECT_EQ(data.Variables.Count(), 1);
    EXPECT_EQ(data.Functions.Count(), 1); // appended, then its record broke off
    EXPECT_EQ(data.Constants.Count(), 0);
    // The attributes are the last section, so the cut file does not reach them and the default
    // colour stays instead of the sample's 255.
    EXPECT_EQ(data.Highlighter().CommentAttri().Foreground(), 32768);

    // The damaged file is kept aside before the first save replaces it.
    ASSERT_TRUE(data.SaveDatabase());
    EXPECT_EQ(ReadFileBytes(dir / "data/glslData.dat.bak"), whole.substr(0, functionsStart + 10));
}

TEST(Database, CatalogueCountWithoutEntriesEndsEarly)
{
    TempDir dir;
    // The explicit length is needed because the bytes contain zeros, at which a plain C string
    // would end. They form a little-endian count of 5 with no entry behind it.
    WriteFile(dir / "data/glslData.dat", std::string("\x05\0\0\0", 4));
    RecordingReporter reporter;
    TglslData data(dir.Path(), &reporter);
    data.LoadDatabase();
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_NE(reporter.messages[0].find("ends early"), std::string::npos);
}

// The claimed length is 0x7FFFFFFF while 7 bytes follow it. A reader has to compare the length
// with what is left before it allocates, or this small file would ask for 2 GiB.
TEST(Database, AbsurdLengthsInATinyFileFailFast)
{
    TempDir dir;
    // One string entry whose name claims 2 GiB, in a 20-byte file.
    std::string bytes("\x01\0\0\0\x00\0\0\0\x00\xFF\xFF\xFF\x7F", 13);
    bytes += std::string(7, 'x');
    WriteFile(dir / "data/glslData.dat", bytes);
    RecordingReporter reporter;
    TglslData data(dir.Path(), &reporter);
    data.LoadDatabase();
    EXPECT_EQ(reporter.messages.size(), 1u);
    // The broken string entry is not kept, unlike a broken function record, which stays in its
    // list.
    EXPECT_EQ(data.Strings.Count(), 0);
}

// A database that cannot be read is reported with the reason, and the save at exit leaves it alone
// instead of putting an empty database in its place.
TEST(Database, UnreadableFileIsReportedAndNotReplacedBySaving)
{
    const bool root = ::geteuid() == 0;
    for (const bool directory : {true, false}) {
        SCOPED_TRACE(directory ? "a directory" : "a file without read permission");
        if (!directory && root)
            continue; // root reads every file
        TempDir dir;
        const std::filesystem::path file = dir / "data/glslData.dat";
        if (directory) {
            std::filesystem::create_directories(file / "inside");
        } else {
            WriteFile(file, "the user's database");
            // Write permission is left in place, so the refusal to save below comes from the
            // failed load and not from a file that cannot be written.
            std::filesystem::permissions(file, std::filesystem::perms::owner_write);
        }
        RecordingReporter reporter;
        TglslData data(dir.Path(), &reporter);
        data.LoadDatabase();
        ASSERT_EQ(reporter.messages.size(), 1u);
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test.
        EXPECT_EQ(reporter.messages[0].rfind("Error while loading the language database: ", 0), 0u)
            << reporter.messages[0];
        EXPECT_NE(reporter.messages[0].find(directory ? "Not a regular file" : "Permission denied"),
                  std::string::npos)
            << reporter.messages[0];
        EXPECT_EQ(data.Strings.Count(), 0);

        EXPECT_FALSE(data.SaveDatabase());
        if (directory) {
            EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
        } else {
            // Reading is allowed again so that the test itself can compare the content; the add
            // option keeps the write bit.
            std::filesystem::permissions(file, std::filesystem::perms::owner_read,
                                         std::filesystem::perm_options::add);
            EXPECT_EQ(ReadFileBytes(file), "the user's database");
        }
    }
}

// Opening a FIFO for reading normally blocks until a writer appears, so the load runs under a
// deadline and a hang becomes a test failure.
TEST(Database, AFifoInItsPlaceIsRefusedAtOnceAndReplacedBySaving)
{
    TempDir dir;
    const std::filesystem::path file = dir / "data/glslData.dat";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    RecordingReporter reporter;
    TglslData data(dir.Path(), &reporter);
    ASSERT_TRUE(FinishesWithin([&data] { data.LoadDatabase(); })); // no writer will ever come
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0],
              "Error while loading the language database: Not a regular file \"" + file.string() + "\"");

    // A FIFO holds nothing to keep: the saved database takes its place, without a backup.
    FillSample(data);
    EXPECT_TRUE(data.SaveDatabase());
    // symlink_status does not follow links, so a link to a regular file would not pass here.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    TglslData reread(dir.Path(), &reporter);
    reread.LoadDatabase();
    EXPECT_EQ(reread.Types.Count(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "data/glslData.dat.bak"));
}

TEST(Database, FailedSaveLeavesThePreviousFileWhole)
{
    TempDir dir;
    RecordingReporter reporter;
    TglslData data(dir.Path(), &reporter);
    FillSample(data);
    ASSERT_TRUE(data.SaveDatabase());
    const std::string before = FileBytes(data);
    // The new name alone has 37 characters, so the file grows past the limit of 10 bytes above the
    // old size.
    data.Constants.AddNew()->Name = "a constant that makes the file longer";

    // A file size limit just below the new size makes the write fail part-way, as a full disk would.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ would end the process by default. With the signal ignored, the write returns an
    // error that the save can handle.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // Lowering the soft limit and leaving the hard one alone allows the old value to be restored
    // without privileges.
    limited.rlim_cur = before.size() + 10;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    const bool saved = data.SaveDatabase();
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler apply to the whole process, so both are put back before the first check
    // can print anything, perhaps into a file.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"Error while saving"});
    EXPECT_EQ(FileBytes(data), before);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / "data"))
        ++files;
    EXPECT_EQ(files, 1); // no temporary file left behind
}

TEST(Database, UncreatableDirectoryIsReported)
{
    TempDir dir;
    // A regular file cannot have children, so creating a folder below it fails even for root,
    // which a permission-based setup would not achieve.
    WriteFile(dir / "blocker", "a file where a folder should be");
    RecordingReporter reporter;
    TglslData data(dir / "blocker", &reporter);
    EXPECT_FALSE(data.SaveDatabase());
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"can't create dir"});
}

TEST(Database, RefreshWordListsFillsTheHighlighterAndDirectiveLists)
{
    TempDir dir;
    TglslData data(dir.Path(), nullptr);
    FillSample(data);
    data.RefreshWordLists(rfAll);
    // Makes the word a whole line and returns the kind of its first token.
    auto kindOf = [&](const char* word) {
        data.Highlighter().BeginLine(word);
        return data.Highlighter().TokenKind();
    };
    EXPECT_EQ(kindOf("vec4"), TtkTokenKind::Type);
    EXPECT_EQ(kindOf("uniform"), TtkTokenKind::Keyword);
    EXPECT_EQ(kindOf("gl_FragColor"), TtkTokenKind::Variable);
    EXPECT_EQ(kindOf("abs"), TtkTokenKind::Function);
    EXPECT_EQ(kindOf("gl_MaxLights"), TtkTokenKind::Constant);
    // The words are stored without "#"; the refresh adds it for both lists and puts the attribute
    // markup in front in the display list.
    EXPECT_EQ(data.Directives.InsertList, (std::vector<std::string>{"#version", "#define"}));
    EXPECT_EQ(data.Directives.DisplayList[0],
              AttributeMarkupUpper(data.Highlighter().DirectAttri()) + "#version");
    EXPECT_EQ(data.Types.Find("gl_LightSourceParameters")->MemberNames, std::vector<std::string>{"ambient"});
}

TEST(Database, ProcessWideInstanceLoadsOnceAndSavesWhenFreed)
{
    TempDir dir;
    {
        TglslData data(dir.Path(), nullptr);
        FillSample(data);
        data.Strings.SaveLanguage("english.lang");
        ASSERT_TRUE(data.SaveDatabase());
    }
    RecordingReporter reporter;
    // The location has to be set before the first GetGlslData call, which creates the instance and
    // loads from there.
    SetGlslDataLocation(dir.Path(), &reporter);
    TglslData& data = GetGlslData();
    EXPECT_EQ(&GetGlslData(), &data);
    EXPECT_EQ(data.Functions.Count(), 1);
    EXPECT_EQ(GetString(0, "fallback"), "fallback"); // no language loaded yet
    data.Strings.LoadLanguage("english.lang");
    EXPECT_EQ(GetString(0, "fallback"), "English");
    data.Constants.AddNew()->Name = "added";
    // Freeing saves and then destroys the instance, so the reference data must not be used after
    // this line.
    EXPECT_TRUE(FreeGlslData());
    EXPECT_FALSE(GlslDataExists());

    TglslData reread(dir.Path(), nullptr);
    reread.LoadDatabase();
    // One constant comes from the sample and one was added through the shared instance, so 2 shows
    // that freeing wrote the change.
    EXPECT_EQ(reread.Constants.Count(), 2);
}

TEST(AtomicWrite, ReplacesWholeAndLeavesNoTemporaryFiles)
{
    TempDir dir;
    WriteFileAtomically(dir / "f.bin", "first");
    WriteFileAtomically(dir / "f.bin", "second");
    EXPECT_EQ(ReadFileBytes(dir / "f.bin"), "second");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1);
    // The parent folder is not created on demand; a missing one is an error.
    EXPECT_THROW(WriteFileAtomically(dir / "missing/f.bin", "x"), EStreamError);
}
