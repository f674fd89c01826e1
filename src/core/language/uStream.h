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

// A stream over a file on disk, opened for reading or created (truncated) for writing.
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

// Reads a whole file into memory; throws EStreamError when it cannot be opened or read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Writes bytes to a file whole or not at all: into a temporary file beside it, then renamed over it.
// Throws EStreamError on failure and leaves any previous file untouched.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes);
