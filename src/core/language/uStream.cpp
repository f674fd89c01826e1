#include "core/language/uStream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemError(const std::string& what, const std::filesystem::path& path)
{
    return what + " \"" + path.string() + "\": " + std::strerror(errno);
}

} // namespace

std::int64_t TStream::Remaining() const
{
    return std::max<std::int64_t>(0, Size() - Position());
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    const auto available = static_cast<std::size_t>(Remaining());
    const std::size_t n = std::min(count, available);
    if (n > 0) {
        std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += static_cast<std::int64_t>(n);
    }
    return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return;
    const auto end = static_cast<std::size_t>(m_position) + count;
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::memcpy(m_bytes.data() + m_position, buffer, count);
    m_position = static_cast<std::int64_t>(end);
}

void TMemoryStream::SetPosition(std::int64_t position)
{
    m_position = std::clamp<std::int64_t>(position, 0, Size());
}

void TMemoryStream::Clear()
{
    m_bytes.clear();
    m_position = 0;
}

TFileStream::TFileStream(const std::filesystem::path& path, Mode mode) : m_path(path)
{
    m_file = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "w+b");
    if (!m_file)
        throw EStreamError(SystemError(mode == Mode::Read ? "Cannot open file" : "Cannot create file", path));
}

TFileStream::~TFileStream()
{
    if (m_file)
        std::fclose(m_file);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count)
{
    return std::fread(buffer, 1, count, m_file);
}

void TFileStream::Write(const void* buffer, std::size_t count)
{
    if (count > 0 && std::fwrite(buffer, 1, count, m_file) != count)
        throw EStreamError(SystemError("Cannot write to file", m_path));
}

std::int64_t TFileStream::Position() const
{
    return static_cast<std::int64_t>(std::ftell(m_file));
}

void TFileStream::SetPosition(std::int64_t position)
{
    std::fseek(m_file, static_cast<long>(position), SEEK_SET);
}

std::int64_t TFileStream::Size() const
{
    const long here = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    const long size = std::ftell(m_file);
    std::fseek(m_file, here, SEEK_SET);
    return size;
}

void TFileStream::Commit()
{
    if (std::fflush(m_file) != 0 || ::fsync(::fileno(m_file)) != 0)
        throw EStreamError(SystemError("Cannot write to file", m_path));
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EStreamError(SystemError("Cannot open file", path));
    // The size a directory or device reports says nothing about its bytes (a directory may claim
    // exabytes), so it is only a hint for regular files and reading goes on until the end.
    struct stat info {};
    std::string bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const std::string message = SystemError("Cannot read file", path);
            ::close(fd);
            throw EStreamError(message);
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes)
{
    // A name of our own beside the target; O_EXCL so two writers never share a temporary file.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // The target's permissions carry over; a new file gets the usual 0666 less the umask.
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0666;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw EStreamError(SystemError("Cannot create file", temp));
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    const int writeErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return;
    if (!ok)
        errno = writeErrno;
    const std::string message = SystemError("Cannot write file", path);
    ::unlink(temp.c_str());
    throw EStreamError(message);
}
