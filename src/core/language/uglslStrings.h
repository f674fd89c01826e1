// The numbered string table: the catalogue of entries (stored in the database file) and their texts
// (stored in a language file, one line per number, so the interface can switch language).
#pragma once

#include "core/language/uStream.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct TglslString {
    std::int32_t Number = 0;
    std::string Name;
    std::string* Text = nullptr; // the linked text slot; not stored
    bool Deleted = false;
};

class TglslStrings {
public:
    static const std::string Fallback; // "[unknown String]"

    // Language files live in `languageDirectory`.
    explicit TglslStrings(std::filesystem::path languageDirectory);

    int Count() const { return static_cast<int>(m_entries.size()); }
    // The existing text of the number, else the fallback.
    const std::string& GetText(std::int32_t number) const;
    // The existing text of the number, or nullptr.
    const std::string* TextRef(std::int32_t number) const;
    // The existing text of the live entry of that name, or nullptr. Interface texts added after the
    // numbered range are found by name, so a database that lacks them shows the caller's fallback.
    const std::string* TextOfName(std::string_view name) const;
    // The entry at a list index, or nullptr when it is deleted; links it to its slot on the way.
    TglslString* GetEntry(int index);
    TglslString* NewString();
    void DeleteString(int index);
    // Sets the text of a number, allocating its slot; false when the number is outside the table.
    bool SetText(std::int32_t number, std::string text);

    void SortByNumber();
    void SortByName();
    void SortByText();
    void ClearTexts();

    // Loads texts from a language file; false (and nothing changed) when the file is not there.
    bool LoadLanguage(const std::string& fileName);
    // Writes every text to a language file atomically; false when the directory cannot be made.
    // A failing write throws EStreamError.
    bool SaveLanguage(const std::string& fileName);
    const std::string& CurrentLanguage() const { return m_currentLanguage; }
    const std::filesystem::path& LanguageDirectory() const { return m_languageDirectory; }

    void ReadFromStream(TStream& stream);
    void WriteToStream(TStream& stream);

private:
    std::filesystem::path LanguagePath(const std::string& fileName) const;
    std::string* SlotOf(std::int32_t number) const;
    std::string* AllocateSlot(std::int32_t number);

    std::filesystem::path m_languageDirectory;
    std::vector<std::unique_ptr<TglslString>> m_entries;
    std::vector<std::unique_ptr<std::string>> m_slots;
    std::string m_currentLanguage;
    // Lines of the language file beyond the table, kept so that saving never shortens the file.
    std::vector<std::string> m_linesBeyond;
    std::size_t m_linesBeyondStart = 0; // line index of m_linesBeyond[0]
};
