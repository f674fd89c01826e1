/*
 * Keeps numbered, named string entries apart from their texts. The database stream carries the
 * entries; the texts come from a language file in which line i is the text of number i. Texts live
 * in slots indexed by number, and entries hold plain pointers to them, so freeing slots means
 * resetting those pointers first. ReadFromStream has to run before LoadLanguage, because it sizes
 * the slot table that the lines are loaded into. Loading another language or writing the entries
 * first saves the current language's edited texts.
 */
#include "core/language/uglslStrings.h"

#include "core/language/uUtils.h"

#include <algorithm>
#include <system_error>

const std::string TglslStrings::Fallback = "[unknown String]";

namespace {

const std::string LineBreakMark = "#13#10";

// A text as one line of a language file: every line break (CR LF, or a lone CR or LF) becomes the mark,
// so a text can never spill onto the next number's line.
std::string EncodeLine(const std::string& text)
{
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            line += LineBreakMark;
            // CR LF is consumed as a pair: "a\r\nb" yields one mark, while "a\n\nb" yields two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    return line;
}

} // namespace

TglslStrings::TglslStrings(std::filesystem::path languageDirectory)
    : m_languageDirectory(std::move(languageDirectory))
{
}

// Null means either a number outside the table or a slot not yet allocated.
std::string* TglslStrings::SlotOf(std::int32_t number) const
{
    if (number < 0 || static_cast<std::size_t>(number) >= m_slots.size())
        return nullptr;
    return m_slots[static_cast<std::size_t>(number)].get();
}

// Creates the string on demand but does not grow the table, so a number past its end gives null.
// Each string has its own heap block, so its address survives a resize of the table.
std::string* TglslStrings::AllocateSlot(std::int32_t number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= m_slots.size())
        return nullptr;
    auto& slot = m_slots[static_cast<std::size_t>(number)];
    if (!slot)
        slot = std::make_unique<std::string>();
    return slot.get();
}

const std::string* TglslStrings::TextRef(std::int32_t number) const
{
    const std::string* slot = SlotOf(number);
    // An empty text counts as none, which lets callers use their fallback for untranslated lines.
    return (slot && !slot->empty()) ? slot : nullptr;
}

const std::string* TglslStrings::TextOfName(std::string_view name) const
{
    // The first live entry with the name decides; if its text is empty the result is null, without
    // looking further.
    for (const auto& entry : m_entries)
        if (!entry->Deleted && entry->Name == name)
            return TextRef(entry->Number);
    return nullptr;
}

const std::string& TglslStrings::GetText(std::int32_t number) const
{
    const std::string* text = TextRef(number);
    // The fallback is a static string, so the returned reference is valid in both cases.
    return text ? *text : Fallback;
}

// The index is a position in the current sort order, not a string number. The text pointer is
// filled in on first access.
TglslString* TglslStrings::GetEntry(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    TglslString* entry = m_entries[static_cast<std::size_t>(index)].get();
    if (entry->Deleted)
        return nullptr;
    if (!entry->Text)
        entry->Text = AllocateSlot(entry->Number);
    return entry;
}

TglslString* TglslStrings::NewString()
{
    TglslString* entry = nullptr;
    // A deleted entry is reused first and keeps its number, so numbers stay dense.
    for (const auto& candidate : m_entries)
        if (candidate->Deleted) {
            entry = candidate.get();
            entry->Deleted = false;
            break;
        }
    if (!entry) {
        m_entries.push_back(std::make_unique<TglslString>());
        entry = m_entries.back().get();
        if (m_slots.size() < m_entries.size())
            m_slots.resize(m_entries.size());
        // Entries are flagged rather than erased, so the last position is the next free number:
        // with five entries present, the sixth gets number 5.
        entry->Number = Count() - 1;
    }
    entry->Name = "NEW_STRING " + PadLeft(std::to_string(entry->Number), '0', 5);
    entry->Text = AllocateSlot(entry->Number);
    // A reused slot may still hold text set after the deletion.
    if (entry->Text)
        entry->Text->clear();
    return entry;
}

void TglslStrings::DeleteString(int index)
{
    if (index < 0 || index >= Count())
        return;
    TglslString* entry = m_entries[static_cast<std::size_t>(index)].get();
    // The entry stays in the list so that its number remains reserved and the other numbers do not
    // shift. Emptying the slot makes lookups by number report no text.
    entry->Deleted = true;
    if (std::string* slot = SlotOf(entry->Number))
        slot->clear();
}

bool TglslStrings::SetText(std::int32_t number, std::string text)
{
    std::string* slot = AllocateSlot(number);
    if (!slot)
        return false;
    *slot = std::move(text);
    // Entries already linked see the new text through their pointer, since the string is changed
    // in place; the rest are linked here.
    for (const auto& entry : m_entries)
        if (entry->Number == number && !entry->Text)
            entry->Text = slot;
    return true;
}

// Sorting moves entries but not slots, so numbers used as descriptions stay valid while positions
// passed to GetEntry or DeleteString change.
void TglslStrings::SortByNumber()
{
    std::sort(m_entries.begin(), m_entries.end(),
              [](const auto& a, const auto& b) { return a->Number < b->Number; });
}

void TglslStrings::SortByName()
{
    std::sort(m_entries.begin(), m_entries.end(),
              [](const auto& a, const auto& b) { return a->Name < b->Name; });
}

void TglslStrings::SortByText()
{
    std::sort(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
        // Entries without a text come first. Two such entries compare as equal, which std::sort
        // needs for a consistent order.
        if (!a->Text || !b->Text)
            return !a->Text && b->Text;
        return *a->Text < *b->Text;
    });
}

void TglslStrings::ClearTexts()
{
    // The pointers are reset before the slots are freed, or they would dangle. Pointers handed out
    // by TextRef end here as well.
    for (const auto& entry : m_entries)
        entry->Text = nullptr;
    m_slots.clear();
}

std::filesystem::path TglslStrings::LanguagePath(const std::string& fileName) const
{
    // Only the name counts: a language is always a file of the language directory.
    return m_languageDirectory / std::filesystem::path(fileName).filename();
}

bool TglslStrings::LoadLanguage(const std::string& fileName)
{
    const std::filesystem::path path = LanguagePath(fileName);
    std::error_code error;
    // Checked before anything changes, so a wrong name leaves the current language loaded.
    if (fileName.empty() || !std::filesystem::is_regular_file(path, error))
        return false;
    // The texts edited in memory reach their file before any file is read: when the choice is the
    // language already loaded, reading first would bring back the old texts and lose the edits.
    if (!m_currentLanguage.empty() && std::filesystem::exists(LanguagePath(m_currentLanguage), error))
        SaveLanguage(m_currentLanguage);
    // Read before the slots are cleared, so an exception here keeps the texts in memory.
    const std::string bytes = ReadFileBytes(path);

    // Strings are emptied, not freed, so existing pointers stay valid. It also stops old texts
    // showing through when the new file is shorter: with 3 lines and 5 slots, slots 3 and 4 end up
    // empty.
    for (auto& slot : m_slots)
        if (slot)
            slot->clear();
    std::vector<std::string> lines = SplitLines(bytes);
    for (std::size_t i = 0; i < lines.size() && i < m_slots.size(); ++i)
        *AllocateSlot(static_cast<std::int32_t>(i)) = ReplaceAll(lines[i], LineBreakMark, "\r\n");
    // Lines without a slot are kept as they are, so that saving does not drop them: 7 lines and 5
    // slots give a start of 5 and two kept lines.
    m_linesBeyondStart = m_slots.size();
    m_linesBeyond.clear();
    if (lines.size() > m_slots.size())
        m_linesBeyond.assign(
            std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(m_slots.size())),
            std::make_move_iterator(lines.end()));
    for (const auto& entry : m_entries)
        if (entry->Number >= 0 && static_cast<std::size_t>(entry->Number) < m_slots.size())
            entry->Text = m_slots[static_cast<std::size_t>(entry->Number)].get();
    m_currentLanguage = path.filename().string();
    return true;
}

bool TglslStrings::SaveLanguage(const std::string& fileName)
{
    const std::filesystem::path path = LanguagePath(fileName);
    std::error_code error;
    std::filesystem::create_directories(m_languageDirectory, error);
    if (error || !std::filesystem::is_directory(m_languageDirectory, error))
        return false;

    std::string text;
    const std::size_t lineCount = std::max(m_slots.size(), m_linesBeyondStart + m_linesBeyond.size());
    for (std::size_t i = 0; i < lineCount; ++i) {
        if (i < m_slots.size()) {
            // An unallocated slot still produces an empty line, which keeps the following texts on
            // their numbers.
            if (m_slots[i])
                text += EncodeLine(*m_slots[i]);
        } else if (i >= m_linesBeyondStart) {
            // Kept lines were not decoded on loading, so they are written back without encoding.
            text += m_linesBeyond[i - m_linesBeyondStart];
        }
        text += "\r\n";
    }
    WriteFileAtomically(path, text);
    // Saving under another name makes that file the current language, and later saves go there.
    m_currentLanguage = path.filename().string();
    return true;
}

// Reads numbers, flags and names, and appends them to the entries already present.
void TglslStrings::ReadFromStream(TStream& stream)
{
    const std::int32_t count = ReadInt(stream);
    for (std::int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<TglslString>();
        entry->Number = ReadInt(stream);
        entry->Deleted = ReadBool(stream);
        entry->Name = ReadString(stream);
        m_entries.push_back(std::move(entry));
    }
    ClearTexts();
    // One empty slot place per entry; AllocateSlot can fill in numbers below this size.
    m_slots.resize(m_entries.size());
}

void TglslStrings::WriteToStream(TStream& stream)
{
    // The texts are not part of the stream, so their edits are saved to the language file here.
    if (!m_currentLanguage.empty())
        SaveLanguage(m_currentLanguage);
    WriteInt(Count(), stream);
    // An entry without a text slot (a language file shorter than the catalogue) is still an entry:
    // elements may use its number as their description, so only DeleteString ever frees a number.
    for (const auto& entry : m_entries) {
        // Number, flag and name must keep the order ReadFromStream expects.
        WriteInt(entry->Number, stream);
        WriteBool(entry->Deleted, stream);
        WriteString(entry->Name, stream);
    }
}
