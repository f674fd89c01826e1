// What the readers do with paths that are no regular files or are too large, and the clean-up of the
// temporary files a killed save leaves behind.
#include "core/language/uStream.h"
#include "support/Deadline.h"
#include "support/EndedProcess.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the function returns. Binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The message of the exception `step` throws, or "(nothing thrown)".
template <class E> std::string Thrown(const std::function<void()>& step)
{
    // Only E and types derived from it are caught. Another exception passes on to the caller, so
    // comparing the message also pins down the exception type.
    try {
        step();
    } catch (const E& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

} // namespace

TEST(Files, WhatIsNoRegularFileIsRefusedAtOnce)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The link makes sure that the check looks at what a path leads to and not only at the entry
    // itself.
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_directories(dir / "folder");
    for (const char* name : {"fifo", "zero", "folder"}) {
        SCOPED_TRACE(name);
        const fs::path path = dir / name;
        std::string whole, start, stream;
        // A FIFO without a writer would block the open; /dev/zero would fill the memory.
        ASSERT_TRUE(FinishesWithin([&] {
            whole = Thrown<EUnreadableFile>([&] { ReadFileBytes(path); });
            start = Thrown<EUnreadableFile>([&] { ReadFileStart(path, 16); });
            stream = Thrown<EUnreadableFile>([&] { TFileStream(path, TFileStream::Mode::Read); });
        }));
        // All three readers give the same message, and it names the path that was passed, not the
        // target of the link.
        for (const std::string& message : {whole, start, stream})
            EXPECT_EQ(message, "Not a regular file \"" + path.string() + "\"");
    }
    // A missing file is reported apart from the cases above, with the reason given by the system.
    EXPECT_EQ(Thrown<EStreamError>([&] { ReadFileBytes(dir / "missing"); }),
              "Cannot open file \"" + (dir / "missing").string() + "\": No such file or directory");
}

TEST(Files, AFileOverTheLimitIsRefusedAndItsStartCanStillBeRead)
{
    TempDir dir;
    WriteFile(dir / "ten", "0123456789");
    // The limit is inclusive: ten bytes pass a limit of 10 and are refused at 9.
    EXPECT_EQ(ReadFileBytes(dir / "ten", 10), "0123456789");
    EXPECT_EQ(Thrown<EUnreadableFile>([&] { ReadFileBytes(dir / "ten", 9); }),
              "File larger than 9 bytes \"" + (dir / "ten").string() + "\"");
    EXPECT_EQ(ReadFileStart(dir / "ten", 4), "0123");
    // Asking for more than the file holds gives the whole file and no error.
    EXPECT_EQ(ReadFileStart(dir / "ten", 40), "0123456789");
    EXPECT_EQ(MaxReadBytes, 64 * 1024 * 1024);
}

TEST(Files, StaleTemporaryFilesOfEndedProcessesAreRemoved)
{
    TempDir dir;
    const std::string ended = std::to_string(EndedProcess());
    // The parent process is a handy id that is alive but not our own.
    const std::string running = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    // A name is removed only if it has a base, then .tmp-, the id of an ended process, a dash and
    // a closing number. The last four entries each break that form in one place: no closing
    // number, letters for the id, no base, and an extra suffix.
    const struct {
        std::string name;
        bool stays;
    } files[] = {
        {"glslData.dat.tmp-" + ended + "-0", false},
        {"english.lang.tmp-" + ended + "-17", false},
        {"glslData.dat.tmp-" + running + "-0", true}, // its process may still be saving
        {"glslData.dat.tmp-" + own + "-3", true},
        {"glslData.dat", true},
        {"notes.tmp-" + ended, true},
        {"notes.tmp-x-1", true},
        {".tmp-" + ended + "-1", true},
        {"notes.tmp-" + ended + "-1.txt", true},
    };
    for (const auto& file : files)
        WriteFile(dir / file.name, "bytes");
    // The name fits the pattern, but a folder is not a temporary file and must survive.
    fs::create_directories(dir / ("folder.tmp-" + ended + "-2"));

    // The count covers the two entries marked as not staying.
    EXPECT_EQ(RemoveStaleTempFiles(dir.Path()), 2);
    for (const auto& file : files)
        EXPECT_EQ(fs::exists(dir / file.name), file.stays) << file.name;
    EXPECT_TRUE(fs::is_directory(dir / ("folder.tmp-" + ended + "-2")));
    // A folder that does not exist counts as nothing to do.
    EXPECT_EQ(RemoveStaleTempFiles(dir / "missing"), 0);
}

TEST(Files, CopiesWholeOrNotAtAll)
{
    TempDir dir;
    WriteFile(dir / "source", std::string(100000, 'x'));
    CopyFileAtomically(dir / "source", dir / "copy");
    EXPECT_EQ(ReadFileBytes(dir / "copy"), std::string(100000, 'x'));
    EXPECT_THROW(CopyFileAtomically(dir / "missing", dir / "copy2"), EStreamError);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The deadline turns a copy that blocks while opening the FIFO into a failed test instead of a
    // hang.
    ASSERT_TRUE(FinishesWithin(
        [&] { EXPECT_THROW(CopyFileAtomically(dir / "fifo", dir / "copy2"), EUnreadableFile); }));
    // Removed so that the count below finds just the source and its one good copy.
    fs::remove(dir / "fifo");
    // Neither failed copy may leave a target, not even an empty one.
    EXPECT_FALSE(fs::exists(dir / "copy2"));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 2); // no temporary file stays behind
}
