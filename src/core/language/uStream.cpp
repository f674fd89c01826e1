/*
 * Implements byte streams over memory and over a C FILE, plus whole-file reads and writes that
 * work on plain descriptors. The reading stream, ReadFileBytes and ReadFileStart all open through
 * OpenRegularFile, which hands its open descriptor on to fdopen or ReadUpTo. Whole-file writes
 * fill a temporary file beside the target and then rename it over the target, so a reader finds
 * the old content or the new. RemoveStaleTempFiles later parses the names that TempPathBeside
 * makes, so the two must keep the same pattern.
 */
#include "core/language/uStream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The text comes from errno at the moment of the call, so callers build the message before ::close
// or ::unlink, which may overwrite it.
std::string SystemError(const std::string& what, const std::filesystem::path& path)
{
    return what + " \"" + path.string() + "\": " + std::strerror(errno);
}

// The descriptor of a regular file opened for reading, with its size. O_NONBLOCK keeps the open itself
// from waiting for a writer when the path names a FIFO; it changes nothing for a regular file.
int OpenRegularFile(const std::filesystem::path& path, std::int64_t& size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw EStreamError(SystemError("Cannot open file", path));
    struct stat info {};
    // The type is asked of the open descriptor, not of the path, so the answer belongs to the file
    // that will be read even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        const std::string message = SystemError("Cannot open file", path);
        ::close(fd);
        throw EStreamError(message);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw EUnreadableFile("Not a regular file \"" + path.string() + "\"");
    }
    size = static_cast<std::int64_t>(info.st_size);
    return fd;
}

std::string TooLarge(const std::filesystem::path& path, std::int64_t maxBytes)
{
    return "File larger than " + std::to_string(maxBytes) + " bytes \"" + path.string() + "\"";
}

// Reads from `fd` until its end or until `limit` bytes are there; closes it in every case.
std::string ReadUpTo(int fd, std::size_t limit, std::size_t sizeHint, const std::filesystem::path& path)
{
    std::string bytes;
    // The size is only a hint, capped by the limit: asking for the first 100 bytes of a huge file
    // reserves 100, not the file's size.
    bytes.reserve(std::min(sizeHint, limit));
    char chunk[65536];
    while (bytes.size() < limit) {
        // Each request is cut to what is still missing, so the result never passes the limit. With
        // a limit of 100001 the first request is for 65536 bytes and, if that is filled, the next
        // for 34465.
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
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

// "<name>.tmp-<pid>-<number>": the process id of a temporary file of WriteFileAtomically, or 0.
pid_t TempFileOwner(const std::string& name)
{
    // The last mark counts, since the original name may contain ".tmp-" itself. For
    // "a.frag.tmp-4711-3" the mark is at 6, the rest is "4711-3" and the result is 4711.
    const std::size_t mark = name.rfind(".tmp-");
    if (mark == std::string::npos || mark == 0)
        return 0;
    const std::string rest = name.substr(mark + 5);
    const std::size_t dash = rest.find('-');
    const auto allDigits = [](const std::string& text) {
        // Ten digits hold any 32-bit counter value and keep std::stoll from overflowing; the range
        // check below then refuses numbers that pid_t cannot hold.
        return !text.empty() && text.size() <= 10 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string::npos || !allDigits(rest.substr(0, dash)) || !allDigits(rest.substr(dash + 1)))
        return 0;
    const long long pid = std::stoll(rest.substr(0, dash));
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

} // namespace

std::filesystem::path TempPathBeside(const std::filesystem::path& path)
{
    // Shared by all threads of the process and atomic, so two calls at the same time still get
    // different numbers.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return temp;
}

std::int64_t TStream::Remaining() const
{
    // A file position can lie past the end, because fseek allows it; without the lower bound a
    // caller casting to an unsigned size would see a huge count.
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
    // Writing overwrites from the position and grows the buffer only for what passes its end: 4
    // bytes at position 8 of 10 give an end of 12, replacing two bytes and adding two.
    const auto end = static_cast<std::size_t>(m_position) + count;
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::memcpy(m_bytes.data() + m_position, buffer, count);
    m_position = static_cast<std::int64_t>(end);
}

void TMemoryStream::SetPosition(std::int64_t position)
{
    // Keeping the position within the data means that a later Write leaves no gap and Read never
    // starts outside the buffer.
    m_position = std::clamp<std::int64_t>(position, 0, Size());
}

void TMemoryStream::Clear()
{
    m_bytes.clear();
    m_position = 0;
}

TFileStream::TFileStream(const std::filesystem::path& path, Mode mode) : m_path(path)
{
    if (mode == Mode::Create) {
        m_file = std::fopen(path.c_str(), "w+b");
        if (!m_file)
            throw EStreamError(SystemError("Cannot create file", path));
        return;
    }
    std::int64_t size = 0;
    const int fd = OpenRegularFile(path, size);
    // On success the FILE owns the descriptor and fclose closes it; only a failed fdopen leaves it
    // to be closed here.
    m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        const std::string message = SystemError("Cannot open file", path);
        ::close(fd);
        throw EStreamError(message);
    }
}

TFileStream::~TFileStream()
{
    // The close flushes what is still buffered but reports nothing, so a writer that must learn of
    // a failure calls Commit first.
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
    // Moves the file's own position to the end and back, so each call, also through Remaining,
    // costs seeks. The seek also writes out buffered bytes, so they count in the size.
    const long here = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    const long size = std::ftell(m_file);
    std::fseek(m_file, here, SEEK_SET);
    return size;
}

void TFileStream::Commit()
{
    // The order matters: fsync covers only what the system already has, so the FILE's buffer must
    // be flushed first.
    if (std::fflush(m_file) != 0 || ::fsync(::fileno(m_file)) != 0)
        throw EStreamError(SystemError("Cannot write to file", m_path));
}

TReadState ReadStateOf(const std::filesystem::path& path, std::string* reason)
{
    // Reads errno, so it has to run directly after the call that failed.
    const auto unreadable = [reason] {
        if (reason)
            *reason = std::strerror(errno);
        return TReadState::Unreadable;
    };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? TReadState::Missing : unreadable();
    if (S_ISDIR(info.st_mode))
        return TReadState::Folder;
    if (!S_ISREG(info.st_mode))
        return TReadState::NotRegular;
    // Permissions alone do not tell (ACLs, root, read-only mounts): only an open does.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return unreadable();
    ::close(fd);
    return TReadState::Readable;
}

std::string ReadFileBytes(const std::filesystem::path& path, std::int64_t maxBytes)
{
    std::int64_t size = 0;
    const int fd = OpenRegularFile(path, size);
    if (size > maxBytes) {
        ::close(fd);
        throw EUnreadableFile(TooLarge(path, maxBytes));
    }
    // One byte beyond the limit tells a file that grew while it was read.
    const auto limit = static_cast<std::size_t>(maxBytes) + 1;
    std::string bytes = ReadUpTo(fd, limit, static_cast<std::size_t>(size), path);
    // With maxBytes 100 the limit is 101: a file of exactly 100 bytes is returned, while one that
    // grew to 101 or more fills the limit and is refused.
    if (bytes.size() == limit)
        throw EUnreadableFile(TooLarge(path, maxBytes));
    return bytes;
}

std::string ReadFileStart(const std::filesystem::path& path, std::size_t count)
{
    std::int64_t size = 0;
    const int fd = OpenRegularFile(path, size);
    return ReadUpTo(fd, count, static_cast<std::size_t>(size), path);
}

void WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes)
{
    const std::filesystem::path temp = TempPathBeside(path);
    // The target's permissions carry over; a new file gets the usual 0666 less the umask.
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0666;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw EStreamError(SystemError("Cannot create file", temp));
    bool ok = true;
    std::size_t written = 0;
    // A write may take only part of the bytes, so the loop goes on from `written`. A result of 0
    // counts as failure, which keeps it from spinning.
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on a file without its content.
    ok = ok && ::fsync(fd) == 0;
    const int writeErrno = errno;
    // The close stands first in the expression so that it runs even when writing has already
    // failed.
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return;
    if (!ok)
        errno = writeErrno;
    const std::string message = SystemError("Cannot write file", path);
    ::unlink(temp.c_str());
    throw EStreamError(message);
}

void CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(from, error))
        throw EUnreadableFile("Not a regular file \"" + from.string() + "\"");
    const std::filesystem::path temp = TempPathBeside(to);
    if (std::filesystem::copy_file(from, temp, error) && std::rename(temp.c_str(), to.c_str()) == 0)
        return;
    const std::string message = "Cannot copy file \"" + from.string() + "\" to \"" + to.string() + "\"";
    std::filesystem::remove(temp, error);
    throw EStreamError(message);
}

int RemoveStaleTempFiles(const std::filesystem::path& folder)
{
    int removed = 0;
    std::error_code error;
    // A folder that cannot be listed sets `error` and ends the loop at once, giving 0.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const pid_t owner = TempFileOwner(it->path().filename().string());
        std::error_code typeError;
        // Files of this process are left alone because another thread may still be writing them.
        if (owner == 0 || owner == ::getpid() || !it->is_regular_file(typeError) || it->is_symlink(typeError))
            continue;
        // Signal 0 only asks whether the process exists; a process of another user still counts.
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError))
            ++removed;
    }
    return removed;
}
