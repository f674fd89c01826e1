/*
 * Loads, saves and hands out the language database. GetGlslData creates the one instance on first
 * use, reads its file and then fills the highlighter's word lists; FreeGlslData saves and destroys
 * it. SetGlslDataLocation has to come before that first use. The file is a plain run of sections,
 * so reading and writing must keep the same order. A failed load sets a flag that makes the next
 * save copy the old file aside before replacing it.
 */
#include "core/language/uglslData.h"

#include "core/language/uAttributeMarkup.h"
#include <system_error>

// Both lists follow the order of Words: "define" gives "#define" to insert and the same text
// behind the colour markup to display. They are rebuilt from empty, so repeated calls do not pile
// up entries.
void TglslCompilerDirectives::RefreshLists(const TSynHighlighterGLSL& highlighter)
{
    InsertList.clear();
    DisplayList.clear();
    const std::string markup = AttributeMarkupUpper(highlighter.DirectAttri());
    for (const std::string& word : Words) {
        InsertList.push_back("#" + word);
        DisplayList.push_back(markup + "#" + word);
    }
}

// Sets up paths and an empty database; no database content is read until LoadDatabase.
TglslData::TglslData(const std::filesystem::path& baseDirectory, TglslMessageReporter* reporter)
    : Strings(baseDirectory / "lang"), m_highlighter(std::make_unique<TSynHighlighterGLSL>()),
      m_filePath(baseDirectory / "data" / "glslData.dat"), m_reporter(reporter)
{
}

TglslData::~TglslData() = default;

void TglslData::Report(const std::string& message) const
{
    if (m_reporter)
        m_reporter->ShowError(message);
}

// An empty text counts as missing and also yields the fallback. The result is a copy, so it
// outlives later changes to the table.
std::string TglslData::GetString(std::int32_t number, std::string_view fallback) const
{
    const std::string* text = Strings.TextRef(number);
    return text ? *text : std::string(fallback);
}

std::string TglslData::GetNamedString(std::string_view name, std::string_view fallback) const
{
    const std::string* text = Strings.TextOfName(name);
    return text ? *text : std::string(fallback);
}

// The element lists append what they read, so this expects a freshly created database. If a
// section throws, the sections before it stay loaded.
void TglslData::ReadFrom(TStream& stream)
{
    Strings.ReadFromStream(stream);
    Directives.LoadFromStream(stream);
    Keywords.LoadFromStream(stream);
    Types.ReadFromStream(stream);
    Variables.ReadFromStream(stream);
    Functions.ReadFromStream(stream);
    Constants.ReadFromStream(stream);
    m_highlighter->LoadAttributes(stream);
}

// Must mirror ReadFrom section by section. Writing the strings also saves the current language
// file, so this call touches more than the stream.
void TglslData::WriteTo(TStream& stream)
{
    Strings.WriteToStream(stream);
    Directives.SaveToStream(stream);
    Keywords.SaveToStream(stream);
    Types.WriteToStream(stream);
    Variables.WriteToStream(stream);
    Functions.WriteToStream(stream);
    Constants.WriteToStream(stream);
    m_highlighter->SaveAttributes(stream);
}

void TglslData::LoadDatabase()
{
    std::error_code error;
    // A missing file is a normal first start: the database stays empty, nothing is reported, and
    // the failure flag stays unset.
    if (!std::filesystem::exists(m_filePath, error))
        return;
    try {
        // Reading the whole file first keeps section parsing off the disk. A file that cannot be read
        // (a directory, no permission) is a failed load like a damaged one: reported, and protected from
        // being replaced by the empty database at exit.
        TMemoryStream stream(ReadFileBytes(m_filePath));
        ReadFrom(stream);
    } catch (const EEndOfStream&) {
        // This handler has to stand before the general one, since handlers are tried in order.
        // What was read up to the break is kept.
        m_loadFailed = true;
        Report(GetString(77, "The language database file ends early; only its first part was read."));
    } catch (const std::exception& e) {
        m_loadFailed = true;
        Report(GetString(78, "Error while loading the language database: ") + e.what());
    }
}

void TglslData::BackUpDamagedFile()
{
    // Only a regular file holds bytes worth keeping (of any size: one too large to load is kept too); a
    // FIFO or device in its place is simply replaced by the saved database.
    std::error_code error;
    if (!std::filesystem::is_regular_file(m_filePath, error))
        return;
    // Appending to the path text gives "glslData.dat.bak" beside the original. It is a copy, so
    // the original stays in place until the new file replaces it.
    std::filesystem::path backup = m_filePath;
    backup += ".bak";
    CopyFileAtomically(m_filePath, backup);
}

bool TglslData::SaveDatabase()
{
    std::error_code error;
    std::filesystem::create_directories(m_filePath.parent_path(), error);
    if (error || !std::filesystem::is_directory(m_filePath.parent_path(), error)) {
        Report("can't create dir");
        return false;
    }
    try {
        // An exception from the backup skips the write and leaves the flag set, so the next save
        // tries the backup again. Once the copy exists the flag is cleared, which stops a later
        // save from overwriting the backup with the new file.
        if (m_loadFailed)
            BackUpDamagedFile();
        m_loadFailed = false;
        // The whole database is built in memory first, so an error while serializing leaves the
        // file on disk untouched.
        TMemoryStream stream;
        WriteTo(stream);
        WriteFileAtomically(m_filePath, stream.Bytes());
    } catch (const std::exception&) {
        Report("Error while saving");
        return false;
    }
    return true;
}

// Flags combine as bits: rfKeywords | rfTypes is 5 and refreshes those two groups. Each
// highlighter group is cleared before refilling, so words deleted from the database stop being
// coloured.
void TglslData::RefreshWordLists(int flags)
{
    TSynHighlighterGLSL& highlighter = *m_highlighter;
    if (flags & rfKeywords) {
        highlighter.ClearWords(wkKeywords);
        for (const std::string& word : Keywords.Words)
            highlighter.AddWord(word, wkKeywords);
    }
    if (flags & rfDirectives)
        Directives.RefreshLists(highlighter);
    if (flags & rfTypes) {
        highlighter.ClearWords(wkTypes);
        for (const auto& type : Types) {
            type->RefreshMembers(highlighter, Strings);
            highlighter.AddWord(type->Name, wkTypes);
        }
    }
    if (flags & rfVariables) {
        highlighter.ClearWords(wkVariables);
        for (const auto& variable : Variables)
            highlighter.AddWord(variable->Name, wkVariables);
    }
    if (flags & rfFunctions) {
        highlighter.ClearWords(wkFunctions);
        for (const auto& function : Functions)
            highlighter.AddWord(function->Name, wkFunctions);
    }
    if (flags & rfConstants) {
        highlighter.ClearWords(wkConstants);
        for (const auto& constant : Constants)
            highlighter.AddWord(constant->Name, wkConstants);
    }
}

// --- process-wide database --------------------------------------------------------------------

namespace {

struct GlslDataInstance {
    std::filesystem::path baseDirectory;
    TglslMessageReporter* reporter = nullptr;
    // Tells a location that was set from the default empty path.
    bool located = false;
    std::unique_ptr<TglslData> data;
};

GlslDataInstance& Instance()
{
    // Built on first use, so it is ready no matter which caller comes first.
    static GlslDataInstance instance;
    return instance;
}

} // namespace

// Takes effect when a database is next created; one that already exists keeps its paths and
// reporter.
void SetGlslDataLocation(const std::filesystem::path& baseDirectory, TglslMessageReporter* reporter)
{
    Instance().baseDirectory = baseDirectory;
    Instance().reporter = reporter;
    Instance().located = true;
}

TglslData& GetGlslData()
{
    GlslDataInstance& instance = Instance();
    if (!instance.data) {
        if (!instance.located)
            throw EShadeforge("GetGlslData - the data directory has not been set");
        // Stored before loading, so lookups made while loading reach the same object.
        instance.data = std::make_unique<TglslData>(instance.baseDirectory, instance.reporter);
        instance.data->LoadDatabase();
        // Runs after a failed load too, so whatever was read is still highlighted.
        instance.data->RefreshWordLists(rfAll);
    }
    return *instance.data;
}

bool GlslDataExists()
{
    return Instance().data != nullptr;
}

bool FreeGlslData()
{
    GlslDataInstance& instance = Instance();
    if (!instance.data)
        return true;
    // The database is destroyed even when saving fails, and references from GetGlslData end here.
    // A later GetGlslData loads it afresh.
    const bool saved = instance.data->SaveDatabase();
    instance.data.reset();
    return saved;
}

// Creates and loads the database if needed, so it throws when no location has been set.
std::string GetString(std::int32_t number, std::string_view fallback)
{
    return GetGlslData().GetString(number, fallback);
}

std::string GetNamedString(std::string_view name, std::string_view fallback)
{
    return GetGlslData().GetNamedString(name, fallback);
}
