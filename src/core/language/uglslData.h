// The language database: keywords, directives, the string table, types, variables, functions, constants
// and the highlighter with its colours, loaded from and saved to one binary file.
#pragma once

#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uglslLists.h"
#include "core/language/uglslStrings.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// How the database tells the user about a failure; the UI fills it with real message boxes.
class TglslMessageReporter {
public:
    virtual ~TglslMessageReporter() = default;
    virtual void ShowError(const std::string& message) = 0;
};

// Preprocessor directive words (without "#") and the two lists completion offers at a "#".
class TglslCompilerDirectives : public TglslStringList {
public:
    std::vector<std::string> InsertList;
    std::vector<std::string> DisplayList;

    void RefreshLists(const TSynHighlighterGLSL& highlighter);
};

// Bits of RefreshWordLists.
enum TglslRefreshFlag : int {
    rfKeywords = 1,
    rfDirectives = 2,
    rfTypes = 4,
    rfVariables = 8,
    rfFunctions = 16,
    rfConstants = 32,
    rfAll = 63,
};

class TglslData {
public:
    // The database file is `<baseDirectory>/data/glslData.dat`; language files are in
    // `<baseDirectory>/lang`. Messages go to `reporter` (which may be null: they are then dropped).
    TglslData(const std::filesystem::path& baseDirectory, TglslMessageReporter* reporter);
    ~TglslData();
    TglslData(const TglslData&) = delete;
    TglslData& operator=(const TglslData&) = delete;

    TglslCompilerDirectives Directives;
    TglslStringList Keywords;
    TglslStrings Strings;
    TglslTypeList Types;
    TglslVariableList Variables;
    TglslFunctionList Functions;
    TglslConstantList Constants;

    TSynHighlighterGLSL& Highlighter() const { return *m_highlighter; }
    const std::filesystem::path& FilePath() const { return m_filePath; }

    void LoadDatabase();
    // Writes the file whole or not at all; false (with a message shown) when it could not be saved.
    bool SaveDatabase();
    void RefreshWordLists(int flags);

    // The completion items of one stage (255 for none), as three parallel lists.
    void BuildCompletionLists(std::vector<std::string>& displayList, std::vector<std::string>& insertList,
                              TShaderStage stage, std::vector<const std::string*>& descriptionList);

    // The text of a number, or `fallback` where the table has none.
    std::string GetString(std::int32_t number, std::string_view fallback = {}) const;
    // An interface text of the added range, by its entry name.
    std::string GetNamedString(std::string_view name, std::string_view fallback) const;

    void ReadFrom(TStream& stream);
    void WriteTo(TStream& stream);

private:
    void Report(const std::string& message) const;
    void BackUpDamagedFile();

    std::unique_ptr<TSynHighlighterGLSL> m_highlighter;
    std::filesystem::path m_filePath;
    TglslMessageReporter* m_reporter;
    // Set when loading failed part-way: the file is copied aside before the first save replaces it.
    bool m_loadFailed = false;
};

// --- process-wide database ---------------------------------------------------------------------
// Where GetGlslData finds its files and reports its messages; set before the first GetGlslData.
void SetGlslDataLocation(const std::filesystem::path& baseDirectory, TglslMessageReporter* reporter);
// The one database, created, loaded and refreshed on the first call.
TglslData& GetGlslData();
bool GlslDataExists();
// Saves and destroys the database; returns whether the save succeeded.
bool FreeGlslData();
// The text of a number from the database's string table, or the fallback.
std::string GetString(std::int32_t number, std::string_view fallback = {});
std::string GetNamedString(std::string_view name, std::string_view fallback);
