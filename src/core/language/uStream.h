// Byte streams that every binary file of the program is written to and read from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

// The program's general exception type; library classes throw it or a subclass of it.
class EShadeforge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stream failure of the platform (a file that cannot be opened, a write that fails).
class EStreamError : public EShadeforge {
public:
    using EShadeforge::EShadeforge;
};

// A path that is no regular file (a FIFO, a device, a folder) or a file larger than its reader takes:
// reading it would block, never end or fill the memory, so it is refused before any byte is read.
class EUnreadableFile : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// The most a reader takes from one file unless it says otherwise. Sources, databases, projects and
// language files are far smaller.
inline constexpr std::int64_t MaxReadBytes = 64 * 1024 * 1024;

// A seekable byte stream. Read returns how many bytes it could read; Write writes all or throws.
class TStream {
public:
    virtual ~TStream() = default;
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual void Write(const void* buffer, std::size_t count) = 0;
    virtual std::int64_t Position() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    virtual std::int64_t Size() const = 0;

    // Bytes between the position and the end; readers check lengths against it before allocating.
    std::int64_t Remaining() const;
};

// A stream over bytes held in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Position() const override { return m_position; }
    void SetPosition(std::int64_t position) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(m_bytes.size()); }

    const std::string& Bytes() const { return m_bytes; }
    void Clear();

private:
    std::string m_bytes;
    std::int64_t m_position = 0;
};

// A stream over a file on disk, opened for reading (regular files only, see EUnreadableFile) or created
// (truncated) for writing.
class TFileStream : public TStream {
public:
    enum class Mode { Read, Create };
    TFileStream(const std::filesystem::path& path, Mode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Position() const override;
    void SetPosition(std::int64_t position) override;
    std::int64_t Size() const override;

    // Flushes buffered bytes and the file's data to the disk; throws when that fails.
    void Commit();

private:
    std::FILE* m_file = nullptr;
    std::filesystem::path m_path;
};

// What keeps a path from being read as a regular file.
enum class TReadState { Readable, Missing, Folder, NotRegular, Unreadable };
// Finds it without reading a byte and without opening anything but a regular file, so a FIFO or a device
// never makes the caller wait. `reason`, when given, gets the system's words for Unreadable.
TReadState ReadStateOf(const std::filesystem::path& path, std::string* reason = nullptr);

// Reads a whole regular file into memory; throws EUnreadableFile for anything else or for a file larger
// than `maxBytes`, EStreamError when it cannot be opened or read.
std::string ReadFileBytes(const std::filesystem::path& path, std::int64_t maxBytes = MaxReadBytes);
// The first `count` bytes of a regular file (fewer when it is shorter); throws as ReadFileBytes.
std::string ReadFileStart(const std::filesystem::path& path, std::size_t count);

// Writes bytes to a file whole or not at all: into a temporary file beside it, then renamed over it.
// Throws EStreamError on failure and leaves any previous file untouched.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes);

// Copies a regular file of any size whole or not at all, the same way. Throws EUnreadableFile when `from`
// is no regular file, EStreamError on other failures.
void CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

// A temporary name of our own beside `path`: "<name>.tmp-<process id>-<number>". Writers open it with
// O_EXCL, so two never share a temporary file; RemoveStaleTempFiles knows the pattern.
std::filesystem::path TempPathBeside(const std::filesystem::path& path);

// Removes the temporary files WriteFileAtomically leaves in `folder` when its process dies midway (their
// names end in ".tmp-<process id>-<number>"); files of processes still running stay. Returns how many
// went.
int RemoveStaleTempFiles(const std::filesystem::path& folder);
