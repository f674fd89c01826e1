#include "gl/uglTextureList.h"

#include "core/language/uUtils.h"
#include "core/language/uglslData.h"

#include <algorithm>
#include <map>

namespace {

constexpr std::int32_t kBlockVersion = 100;

std::string Text(std::int32_t number, const char* fallback)
{
    // The table is asked only when the database is up; tools and tests run without it.
    return GlslDataExists() ? GetString(number, fallback) : std::string(fallback);
}

} // namespace

TglTexture* TglTextureList::Texture(int number) const
{
    if (number < 0 || number >= Count())
        return nullptr;
    return m_slots[static_cast<std::size_t>(number)].get();
}

int TglTextureList::AddSlot()
{
    m_slots.emplace_back();
    return Count() - 1;
}

void TglTextureList::DeleteSlot(int number)
{
    if (number >= 0 && number < Count())
        m_slots.erase(m_slots.begin() + number);
}

void TglTextureList::Clear()
{
    m_slots.clear();
}

std::unique_ptr<TglTexture> TglTextureList::LoadTexture(const std::filesystem::path& file) const
{
    // Only a regular file can be an image: a directory is no more a texture than a missing file, and a
    // device or a pipe named in a project would block or never end. All leave the slot empty silently.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return nullptr;
    try {
        return std::make_unique<TglTexture>(file);
    } catch (const EShadeforge& e) {
        if (OnError)
            OnError(std::string("[TextureForm] ") + e.what());
        return nullptr;
    }
}

bool TglTextureList::LoadSlot(int number, const std::filesystem::path& file, bool overwrite)
{
    if (number < 0 || number >= Count())
        return false;
    std::filesystem::path path = file;
    if (!TextureFolder.empty())
        path = CopyIntoFolder(file, overwrite);
    // A file that fails to load must not cost the slot the texture it had.
    std::unique_ptr<TglTexture> texture = LoadTexture(path);
    if (!texture)
        return false;
    m_slots[static_cast<std::size_t>(number)] = std::move(texture);
    return true;
}

std::unique_ptr<TglTexture> TglTextureList::ReadImage(const std::filesystem::path& file, std::string& why)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        why = "TglTextureList.ReadImage - not a file: \"" + file.string() + "\"";
        return nullptr;
    }
    try {
        return std::make_unique<TglTexture>(file);
    } catch (const EShadeforge& e) {
        why = e.what();
        return nullptr;
    }
}

void TglTextureList::PutTexture(int number, std::unique_ptr<TglTexture> texture)
{
    if (number < 0)
        return;
    if (number >= Count())
        m_slots.resize(static_cast<std::size_t>(number) + 1);
    m_slots[static_cast<std::size_t>(number)] = std::move(texture);
}

std::filesystem::path TglTextureList::CopyIntoFolder(const std::filesystem::path& file, bool overwrite) const
{
    const std::filesystem::path folder(TextureFolder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string base = file.stem().string();
    const std::string extension = file.extension().string();
    std::filesystem::path target = folder / (base + extension);
    if (!overwrite && std::filesystem::exists(target, error))
        for (int k = 2;; ++k) {
            target = folder / (base + "(" + std::to_string(k) + ")" + extension);
            if (!std::filesystem::exists(target, error))
                break;
        }
    // A failed copy is not reported: the load then takes whatever lies at the target.
    try {
        CopyFileAtomically(file, target); // pictures may be larger than the readers' limit
    } catch (const EStreamError&) {
    }
    return target;
}

std::string TglTextureList::DisplayName(const std::string& path) const
{
    if (TextureFolder.empty())
        return path;
    const std::size_t at = path.find(TextureFolder);
    if (at == std::string::npos)
        return path;
    return path.substr(0, at) + path.substr(at + TextureFolder.size());
}

std::string TglTextureList::EmptySlotLine()
{
    return "[ - " + Text(148, "empty") + " - ]";
}

std::string TglTextureList::NoTextureLine()
{
    return "[ - " + Text(149, "no texture") + " - ]";
}

std::string TglTextureList::TextureCaption(int number) const
{
    if (number < 0 || number >= Count())
        return NoTextureLine();
    const std::string prefix = "(" + std::to_string(number) + ") ";
    if (const TglTexture* texture = Texture(number))
        return prefix + texture->FileName().filename().string();
    return prefix + NoTextureLine();
}

void TglTextureList::WriteTextureBlock(TStream& stream, const std::string& folder)
{
    TextureFolder = folder;
    const std::filesystem::path directory(folder);
    std::error_code error;
    std::filesystem::create_directories(directory, error);

    // Every image moves into the folder and is reloaded from there. An image that already lies there
    // keeps its name and is never copied onto itself; two different images of one name keep apart, the
    // later one taking the first free "(k)" name; a different file of that name that no slot uses is
    // replaced.
    std::map<std::string, std::filesystem::path> taken; // name in the folder -> the image it holds now
    const auto inFolder = [&](const std::filesystem::path& file) {
        return std::filesystem::equivalent(file, directory / file.filename(), error);
    };
    for (const auto& slot : m_slots)
        if (slot && inFolder(slot->FileName()))
            taken[slot->FileName().filename().string()] = slot->FileName();

    std::vector<std::string> names(m_slots.size());
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const TglTexture* texture = m_slots[i].get();
        if (!texture)
            continue;
        const std::filesystem::path source = texture->FileName();
        std::string name = source.filename().string();
        if (inFolder(source)) {
            names[i] = name;
            continue;
        }
        const auto same = std::find_if(taken.begin(), taken.end(), [&](const auto& entry) {
            return std::filesystem::equivalent(entry.second, source, error);
        });
        if (same != taken.end()) {
            name = same->first;
        } else {
            const std::string base = source.stem().string(), extension = source.extension().string();
            for (int k = 2; taken.count(name); ++k)
                name = base + "(" + std::to_string(k) + ")" + extension;
            // A failed copy is not reported: the slot then keeps the image it has.
            try {
                CopyFileAtomically(source, directory / name);
            } catch (const EStreamError&) {
            }
            taken[name] = source;
        }
        names[i] = name;
        if (std::unique_ptr<TglTexture> copy = LoadTexture(directory / name))
            m_slots[i] = std::move(copy);
    }

    WriteTextureNames(stream, names);
}

void TglTextureList::WriteTextureNames(TStream& stream, const std::vector<std::string>& names)
{
    WriteInt(kBlockVersion, stream);
    WriteInt(static_cast<std::int32_t>(names.size()), stream);
    for (const std::string& name : names)
        WriteString(name, stream);
}

std::vector<std::string> TglTextureList::FileNames() const
{
    std::vector<std::string> names;
    for (const auto& slot : m_slots)
        names.push_back(slot ? slot->FileName().string() : std::string());
    return names;
}

std::optional<std::vector<std::string>> TglTextureList::ReadTextureNames(TStream& stream)
{
    if (ReadInt(stream) < kBlockVersion)
        return std::nullopt;
    const std::int32_t count = ReadInt(stream);
    // Every entry takes at least its 4-byte length.
    if (count < 0 || count > stream.Remaining() / 4)
        throw EEndOfStream("TglTextureList.ReadTextureBlock - slot count exceeds the data (" +
                           std::to_string(count) + ")");
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        names.push_back(ReadString(stream));
    return names;
}

void TglTextureList::LoadTextureNames(const std::vector<std::string>& names, const std::string& folder)
{
    Clear();
    for (const std::string& name : names) {
        if (name.empty()) {
            m_slots.push_back(nullptr);
            continue;
        }
        // The project's own folder first: the name is a bare file name written there.
        std::filesystem::path path = std::filesystem::path(folder) / name;
        std::error_code error;
        if (folder.empty() || !std::filesystem::is_regular_file(path, error))
            path = std::filesystem::path(name);
        m_slots.push_back(LoadTexture(path));
    }
}

void TglTextureList::ReadTextureBlock(TStream& stream, const std::string& folder)
{
    TextureFolder = folder;
    if (const std::optional<std::vector<std::string>> names = ReadTextureNames(stream))
        LoadTextureNames(*names, folder);
}

void RenumberTextureSlots(std::vector<std::int32_t>& textures, int deletedNumber)
{
    if (deletedNumber < 0)
        return;
    for (std::int32_t& number : textures)
        if (number == deletedNumber)
            number = -1;
        else if (number > deletedNumber)
            --number;
}
