// The GLSL highlighter: splits a line into tokens, keeps the five word lists the words are looked up in,
// and owns the ten named text styles (attributes) with which the editors, completion lists and hints draw.
// No Qt here; the editor adapter drives the scanner line by line.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// Colours are 0x00BBGGRR; clNone means "no colour, draw with the editor's default".
using TColor = std::int32_t;
constexpr TColor clNone = 0x1FFFFFFF;

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

// A named text style. Every change is reported to the owner so editors can repaint.
class TSynHighlighterAttributes {
public:
    TSynHighlighterAttributes(std::string name, std::function<void()> onChange);

    const std::string& Name() const { return m_name; }
    TColor Foreground() const { return m_foreground; }
    TColor Background() const { return m_background; }
    TFontStyles Style() const { return m_style; }
    bool HasStyle(TFontStyle style) const { return (m_style & style) != 0; }

    void SetForeground(TColor color);
    void SetBackground(TColor color);
    void SetStyle(TFontStyles style);

private:
    void Changed();

    std::string m_name;
    TColor m_foreground = clNone;
    TColor m_background = clNone;
    TFontStyles m_style = 0;
    std::function<void()> m_onChange;
};

// Token kinds as the editor and the tests see them.
enum class TtkTokenKind : std::uint8_t {
    Comment = 0,
    Identifier = 1,
    Variable = 2,
    Function = 3,
    Constant = 4,
    Type = 5,
    Keyword = 6,
    Null = 7,
    Number = 8,
    Space = 9,
    Symbol = 10,
    Directive = 11,
};

// Word lists, the argument of ClearWords and AddWord.
enum TglslWordKind : int {
    wkVariables = 0,
    wkConstants = 1,
    wkFunctions = 2,
    wkTypes = 3,
    wkKeywords = 4,
};

// Roles the editor component asks a default attribute for.
enum class TSynAttributeRole { Comment, Identifier, Keyword, String, Whitespace, Symbol };

class TSynHighlighterGLSL {
public:
    static constexpr int AttributeTotal = 10;
    static constexpr int BucketCount = 1024;

    TSynHighlighterGLSL();
    ~TSynHighlighterGLSL();
    TSynHighlighterGLSL(const TSynHighlighterGLSL&) = delete;
    TSynHighlighterGLSL& operator=(const TSynHighlighterGLSL&) = delete;

    // --- the ten attributes, in creation (settings) order -------------------------------------
    TSynHighlighterAttributes& CommentAttri() const { return *m_attributes[0]; }
    TSynHighlighterAttributes& IdentifierAttri() const { return *m_attributes[1]; }
    TSynHighlighterAttributes& NumberAttri() const { return *m_attributes[2]; }
    TSynHighlighterAttributes& VarAttri() const { return *m_attributes[3]; }
    TSynHighlighterAttributes& ConstAttri() const { return *m_attributes[4]; }
    TSynHighlighterAttributes& FuncAttri() const { return *m_attributes[5]; }
    TSynHighlighterAttributes& TypeAttri() const { return *m_attributes[6]; }
    TSynHighlighterAttributes& QualiAttri() const { return *m_attributes[7]; }
    TSynHighlighterAttributes& DirectAttri() const { return *m_attributes[8]; }
    TSynHighlighterAttributes& SymbolAttri() const { return *m_attributes[9]; }

    // The attribute of a settings index 0..9, or nullptr.
    TSynHighlighterAttributes* AttributeByIndex(int index) const;
    // The attributes sorted by name without regard to case; the file section uses this order.
    int AttributeCount() const { return AttributeTotal; }
    TSynHighlighterAttributes* AttributeAt(int index) const;
    TSynHighlighterAttributes* DefaultAttribute(TSynAttributeRole role) const;

    // Called after any attribute change; returns an id for RemoveChangeListener.
    int AddChangeListener(std::function<void()> listener);
    void RemoveChangeListener(int id);

    // --- word lists ---------------------------------------------------------------------------
    void ClearWords(int kind);
    void AddWord(std::string_view word, int kind);
    static int WordHash(const char* text, int* length = nullptr);

    // --- scanner ------------------------------------------------------------------------------
    // `line` must stay valid and end with a null character until the next BeginLine.
    void BeginLine(const char* line, int lineNumber = 0);
    void NextToken();
    bool AtLineEnd() const { return m_tokenKind == TtkTokenKind::Null; }
    std::string TokenText() const;
    std::string_view TokenView() const;
    int TokenStart() const { return static_cast<int>(m_tokenStart - m_line); }
    int TokenLength() const { return static_cast<int>(m_cursor - m_tokenStart); }
    TtkTokenKind TokenKind() const { return m_tokenKind; }
    TSynHighlighterAttributes* TokenAttribute() const;
    TSynHighlighterAttributes* AttributeOfKind(TtkTokenKind kind) const;
    std::uint8_t LineState() const { return m_lineState; }
    void SetLineState(std::uint8_t state) { m_lineState = state; }
    void ResetLineState() { m_lineState = 0; }
    bool IsKeyword(std::string_view) const { return false; }

    static const std::string& IdentifierChars();
    static const std::string& SampleText();
    static const std::string& DefaultFilter();

    // --- attribute section of the database file ------------------------------------------------
    void SaveAttributes(TStream& stream) const;
    void LoadAttributes(TStream& stream);
    std::string AttributesText() const;
    void ApplyAttributesText(std::string_view text);

private:
    // The five word lists share one table: each bucket holds the entries of every list, ordered by
    // length and then by lookup rank, so one walk finds the word of the list that wins.
    struct WordEntry {
        std::string word;
        int length;
        std::uint8_t list;
        std::uint8_t rank;
        TtkTokenKind kind;
    };

    void NotifyChange();
    TtkTokenKind LookupWord(const char* start, int* length) const;
    void ScanWord(const char* start);
    void ScanNumber(const char* start);
    void ScanComment(const char* start);

    std::array<std::unique_ptr<TSynHighlighterAttributes>, AttributeTotal> m_attributes;
    std::array<TSynHighlighterAttributes*, AttributeTotal> m_sortedAttributes{};
    std::vector<std::pair<int, std::function<void()>>> m_listeners;
    int m_nextListenerId = 1;

    std::array<std::vector<WordEntry>, BucketCount> m_buckets;

    const char* m_line = "";
    const char* m_cursor = m_line; // the scan position
    const char* m_tokenStart = m_line;
    TtkTokenKind m_tokenKind = TtkTokenKind::Null;
    std::uint8_t m_lineState = 0;
};
