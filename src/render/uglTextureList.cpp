/*
 * Keeps a numbered list of texture slots, where a slot may be empty, and moves it to and from a
 * project stream. Images are copied into TextureFolder when one is set, then loaded from the copy,
 * so a saved block needs just bare file names. Slot numbers are plain vector positions: deleting a
 * slot shifts the later ones down, and numbers stored elsewhere have to follow through
 * RenumberTextureSlots. Reading and writing a block both set TextureFolder, which later loads and
 * display names then use.
 */
#include "render/uglTextureList.h"

#include "language/uUtils.h"
#include "language/uglslData.h"

namespace {

constexpr std::int32_t kBlockVersion = 100;

std::string Text(std::int32_t number, const char* fallback)
{
    // The table is asked only when the database is up; tools and tests run without it.
    return GlslDataExists() ? GetString(number, fallback) : std::string(fallback);
}

} // namespace

// Null means either an unknown number or an empty slot. The list keeps ownership, so the pointer
// dies when the slot is reloaded, deleted or cleared.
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
    // A directory is no more a texture than a missing file; both leave the slot empty without a word.
    std::error_code error;
    // The error_code overloads turn a file system failure into a result instead of an exception,
    // which the catch below may not cover.
    if (!std::filesystem::exists(file, error) || std::filesystem::is_directory(file, error))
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

std::filesystem::path TglTextureList::CopyIntoFolder(const std::filesystem::path& file, bool overwrite) const
{
    const std::filesystem::path folder(TextureFolder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string base = file.stem().string();
    const std::string extension = file.extension().string();
    std::filesystem::path target = folder / (base + extension);
    // The first free number from 2 upwards is taken: with wood.png and wood(2).png present, a new
    // wood.png becomes wood(3).png.
    if (!overwrite && std::filesystem::exists(target, error))
        for (int k = 2;; ++k) {
            target = folder / (base + "(" + std::to_string(k) + ")" + extension);
            if (!std::filesystem::exists(target, error))
                break;
        }
    // A failed copy is not reported: the load then takes whatever lies at the target.
    try {
        // The source is read before the write is entered, so a file already in the folder can be
        // its own target.
        WriteFileAtomically(target, ReadFileBytes(file));
    } catch (const EStreamError&) {
    }
    return target;
}

std::string TglTextureList::DisplayName(const std::string& path) const
{
    if (TextureFolder.empty())
        return path;
    // The folder text is cut out where it first occurs: with "/p/tex/" set, "/p/tex/a.png" is
    // shown as "a.png".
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
    // An unknown number gets the bare line, while an existing empty slot keeps its number in
    // front, as in "(3) " followed by the same line.
    if (number < 0 || number >= Count())
        return NoTextureLine();
    const std::string prefix = "(" + std::to_string(number) + ") ";
    if (const TglTexture* texture = Texture(number))
        return prefix + texture->FileName().filename().string();
    return prefix + NoTextureLine();
}

void TglTextureList::WriteTextureBlock(TStream& stream, const std::string& folder)
{
    WriteInt(kBlockVersion, stream);
    WriteInt(Count(), stream);
    // An empty slot is written as an empty name, so the positions of the slots after it survive
    // the round trip.
    for (const auto& slot : m_slots)
        WriteString(slot ? slot->FileName().filename().string() : std::string(), stream);
    TextureFolder = folder;

    // Every image moves into the project's folder under its own name and is reloaded from there.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder), error);
    // Overwriting is essential here: a numbered copy such as wood(2).png would no longer match the
    // name just written to the stream. The path is passed as a copy because LoadSlot replaces the
    // texture that owns the original.
    for (int i = 0; i < Count(); ++i)
        if (const TglTexture* texture = Texture(i))
            LoadSlot(i, std::filesystem::path(texture->FileName()), true);
}

void TglTextureList::ReadTextureBlock(TStream& stream, const std::string& folder)
{
    TextureFolder = folder;
    // A block with an older version number leaves the present slots as they are, though
    // TextureFolder has already changed.
    if (ReadInt(stream) < kBlockVersion)
        return;
    Clear();
    const std::int32_t count = ReadInt(stream);
    // Every entry takes at least its 4-byte length.
    if (count < 0 || count > stream.Remaining() / 4)
        throw EEndOfStream("TglTextureList.ReadTextureBlock - slot count exceeds the data (" +
                           std::to_string(count) + ")");
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string name = ReadString(stream);
        std::filesystem::path path(name);
        std::error_code error;
        // The stored name is tried as a path by itself first, then below the folder. The two
        // strings are joined without a separator, so the folder has to end in one.
        if (name.empty() || !std::filesystem::is_regular_file(path, error))
            path = std::filesystem::path(folder + name);
        // A failed load still adds a null slot, because skipping it would shift the numbers of the
        // slots that follow.
        m_slots.push_back(name.empty() ? nullptr : LoadTexture(path));
    }
}

void RenumberTextureSlots(std::vector<std::int32_t>& textures, int deletedNumber)
{
    // Without this guard, -1 would count as lower than 0 and shift every valid number down.
    if (deletedNumber < 0)
        return;
    // Deleting 2 turns 0, 2, 3, -1 into 0, -1, 2, -1: references to the deleted slot become
    // unassigned and higher ones close the gap.
    for (std::int32_t& number : textures)
        if (number == deletedNumber)
            number = -1;
        else if (number > deletedNumber)
            --number;
}
