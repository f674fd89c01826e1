/*
 * Cuts GLSL text into tokens with a table-driven scanner and holds the display attributes of each
 * token kind. BeginLine makes the first token current and NextToken advances until the kind is
 * Null, handing words, numbers and comments to helpers that set m_tokenKind and m_cursor.
 * m_lineState is 1 while a block comment is open; BeginLine does not reset it, so it carries over
 * from line to line and has to be right before a line starts. LookupWord finds a word's kind in
 * hash buckets that AddWord keeps sorted. Attribute changes reach the listeners through
 * NotifyChange, and the attributes travel as sections of text.
 */
#include "core/language/uSynHighlighterGLSL.h"

#include "core/language/uUtils.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

namespace {

// The class of a token's first byte, which picks the branch in NextToken.
enum CharClass : std::uint8_t {
    ccOther,
    ccIdentStart,
    ccDigit,
    ccSpace,
    ccLineFeed,
    ccReturn,
    ccNull,
    ccDirective,
    ccSlash,
    ccSymbol,
    ccDot, // a symbol, unless a digit follows: then it starts a number
};

// Lookup tables indexed by byte value. Bytes from 128 up stay ccOther with value 0, so they can
// neither start nor continue a word.
struct ScannerTables {
    std::array<CharClass, 256> charClass{};
    std::array<std::uint8_t, 256> charValue{};
    std::array<bool, 256> isIdentChar{};
    std::array<bool, 256> isHexDigit{};

    ScannerTables()
    {
        charClass.fill(ccOther);
        // Covers 10 and 13 too; the assignments below must come later to give the line breaks
        // their own classes.
        for (int c = 1; c <= 32; ++c)
            charClass[c] = ccSpace;
        charClass[0] = ccNull;
        charClass[10] = ccLineFeed;
        charClass[13] = ccReturn;
        for (int c = 'A'; c <= 'Z'; ++c)
            charClass[c] = ccIdentStart;
        for (int c = 'a'; c <= 'z'; ++c)
            charClass[c] = ccIdentStart;
        charClass['_'] = ccIdentStart;
        for (int c = '0'; c <= '9'; ++c)
            charClass[c] = ccDigit;
        charClass['#'] = ccDirective;
        charClass['/'] = ccSlash;
        for (unsigned char c : std::string_view("!%&()*+-.:;<=>?[]^{|}~"))
            charClass[c] = ccSymbol;
        // The list above contains the dot as well, so this has to follow the loop. Otherwise ".5"
        // would scan as a symbol and then a number.
        charClass['.'] = ccDot;

        // Values run 1 to 26 for a to z, 27 to 52 for A to Z, 53 to 62 for the digits and 64 for
        // the underscore. They must stay distinct and non-zero: 0 ends a word in WordHash, and
        // isIdentChar is derived from them.
        for (int c = 'a'; c <= 'z'; ++c)
            charValue[c] = static_cast<std::uint8_t>(c - 'a' + 1);
        for (int c = 'A'; c <= 'Z'; ++c)
            charValue[c] = static_cast<std::uint8_t>(c - 'A' + 27);
        for (int c = '0'; c <= '9'; ++c)
            charValue[c] = static_cast<std::uint8_t>(c - '0' + 53);
        charValue['_'] = 64;
        for (int c = 0; c < 256; ++c)
            isIdentChar[c] = charValue[c] != 0;
        for (unsigned char c : std::string_view("0123456789abcdefABCDEF"))
            isHexDigit[c] = true;
    }
};

// Built once at start-up, so the scanner's hot path reads it without an initialisation check.
const ScannerTables g_tables;

inline const ScannerTables& Tables()
{
    return g_tables;
}

// Indexed by the list number that AddWord and ClearWords take (0 to 4); LookupRank uses the same
// order.
constexpr TtkTokenKind KindOfWordList[5] = {TtkTokenKind::Variable, TtkTokenKind::Constant,
                                            TtkTokenKind::Function, TtkTokenKind::Type,
                                            TtkTokenKind::Keyword};

// Compares n bytes with word-sized loads, reading nothing outside either range.
inline bool SameBytes(const char* a, const char* b, int n)
{
    // memcpy makes the load valid at any address, aligned or not.
    auto load8 = [](const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    auto load4 = [](const char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    if (n >= 8) {
        int i = 0;
        for (; i + 8 <= n; i += 8)
            if (load8(a + i) != load8(b + i))
                return false;
        // The tail is compared by one load that ends at the last byte and overlaps the previous
        // one: for n = 11 the loop covers bytes 0 to 7 and this load bytes 3 to 10.
        return i == n || load8(a + n - 8) == load8(b + n - 8);
    }
    // Two loads cover 4 to 7 bytes by overlapping: for n = 6 they start at bytes 0 and 2.
    if (n >= 4)
        return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Lists are searched in the order variables, functions, keywords, types, constants: the rank of each.
constexpr std::uint8_t LookupRank[5] = {/*variables*/ 0, /*constants*/ 4, /*functions*/ 1, /*types*/ 3,
                                        /*keywords*/ 2};

// The casts are needed because std::tolower is undefined for negative char values other than EOF.
bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The row's place in the table becomes the attribute's index, and its name becomes the section
// title in the attribute text.
struct AttributeDefault {
    const char* name;
    TColor foreground;
    TFontStyles style;
};

constexpr AttributeDefault AttributeDefaults[TSynHighlighterGLSL::AttributeTotal] = {
    {"Comment", 32768, fsItalic},
    {"Identifier", 0, 0},
    {"Number", 16711680, 0},
    {"Var_ReservedWord", 128, 0},
    {"Const_ReservedWord", 128, 0},
    {"Func_ReservedWord", 128, fsBold},
    {"Type_ReservedWord", 0, fsBold},
    {"Quali_ReservedWord", 13107200, fsBold},
    {"Direct_ReservedWord", 32768, fsBold | fsItalic},
    {"Symbol", 0, 0},
};

// Strips spaces and tabs only. The result is a view into `text`, which must outlive it.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A decimal integer, optionally signed, or hexadecimal with a "$" or "0x" prefix, within 32 bits.
bool ParseInt32(std::string_view text, std::int32_t& value)
{
    text = Trim(text);
    // The sign is taken before the prefix, so "-$10" gives -16. `value` is written only on
    // success, so a caller keeps its old value when the text is refused.
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    // Parsed in 64 bits so that 2147483648 fits before a minus sign turns it into the lowest
    // 32-bit value.
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
    // The whole text has to be used up: "12px" stops at the p and is refused.
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    if (negative)
        parsed = -parsed;
    // Hexadecimal values up to 0xFFFFFFFF stand for the bit pattern, as colours are written that way.
    if (base == 16 && !negative && parsed <= 0xFFFFFFFFLL)
        parsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(parsed));
    // Decimal 4294967295 is refused here, while "$FFFFFFFF" has already become -1 above.
    if (parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

} // namespace

// --- attributes -------------------------------------------------------------------------------

TSynHighlighterAttributes::TSynHighlighterAttributes(std::string name, std::function<void()> onChange)
    : m_name(std::move(name)), m_onChange(std::move(onChange))
{
}

void TSynHighlighterAttributes::SetForeground(TColor color)
{
    // An unchanged value sends no notification, so setting the same colour again does not reach
    // the listeners.
    if (color != m_foreground) {
        m_foreground = color;
        Changed();
    }
}

void TSynHighlighterAttributes::SetBackground(TColor color)
{
    if (color != m_background) {
        m_background = color;
        Changed();
    }
}

void TSynHighlighterAttributes::SetStyle(TFontStyles style)
{
    // Masked before the comparison, so a difference in the higher bits alone counts as no change.
    style &= 0x0F;
    if (style != m_style) {
        m_style = style;
        Changed();
    }
}

void TSynHighlighterAttributes::Changed()
{
    if (m_onChange)
        m_onChange();
}

// --- highlighter ------------------------------------------------------------------------------

TSynHighlighterGLSL::TSynHighlighterGLSL()
{
    for (int i = 0; i < AttributeTotal; ++i) {
        const AttributeDefault& d = AttributeDefaults[i];
        // The callback captures `this`, so the highlighter has to stay at its address while its
        // attributes live.
        m_attributes[i] = std::make_unique<TSynHighlighterAttributes>(d.name, [this] { NotifyChange(); });
        m_attributes[i]->SetForeground(d.foreground);
        m_attributes[i]->SetStyle(d.style);
        m_sortedAttributes[i] = m_attributes[i].get();
    }
    // The sorted array holds plain pointers to the same attributes. Its order serves AttributeAt
    // and AttributesText.
    std::sort(m_sortedAttributes.begin(), m_sortedAttributes.end(),
              [](auto* a, auto* b) { return LowerCase(a->Name()) < LowerCase(b->Name()); });
}

TSynHighlighterGLSL::~TSynHighlighterGLSL() = default;

// Counts in table order, unlike AttributeAt, which counts by name: index 1 is Identifier here and
// Const_ReservedWord there.
TSynHighlighterAttributes* TSynHighlighterGLSL::AttributeByIndex(int index) const
{
    if (index < 0 || index >= AttributeTotal)
        return nullptr;
    return m_attributes[index].get();
}

TSynHighlighterAttributes* TSynHighlighterGLSL::AttributeAt(int index) const
{
    if (index < 0 || index >= AttributeTotal)
        return nullptr;
    return m_sortedAttributes[index];
}

TSynHighlighterAttributes* TSynHighlighterGLSL::DefaultAttribute(TSynAttributeRole role) const
{
    switch (role) {
    case TSynAttributeRole::Comment:
        return &CommentAttri();
    case TSynAttributeRole::Identifier:
        return &IdentifierAttri();
    // The Keyword role gives the variables' attribute, whereas a token of kind Keyword gets
    // QualiAttri in AttributeOfKind.
    case TSynAttributeRole::Keyword:
        return &VarAttri();
    default:
        return nullptr;
    }
}

int TSynHighlighterGLSL::AddChangeListener(std::function<void()> listener)
{
    // Ids only count up and do not depend on places in the list, so removing one listener leaves
    // the others' ids valid.
    const int id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void TSynHighlighterGLSL::RemoveChangeListener(int id)
{
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

void TSynHighlighterGLSL::NotifyChange()
{
    // A listener may remove itself while being called, so walk a copy.
    const auto listeners = m_listeners;
    // Because a copy is walked, a listener removed during this round is still called in it, and
    // one added is first called at the next change.
    for (const auto& [id, listener] : listeners)
        listener();
}

// --- word lists -------------------------------------------------------------------------------

int TSynHighlighterGLSL::WordHash(const char* text, int* length)
{
    const auto& values = Tables().charValue;
    unsigned hash = 0;
    int n = 0;
    // Stops at the first byte without a value, which the terminating null guarantees. For "if" the
    // values 9 and 6 give 9 * 7 + 6 = 69 before the modulo; in long words the unsigned arithmetic
    // wraps, which is well defined.
    for (unsigned value; (value = values[static_cast<unsigned char>(text[n])]) != 0; ++n)
        hash = hash * 7 + value;
    if (length)
        *length = n;
    return static_cast<int>(hash % BucketCount);
}

void TSynHighlighterGLSL::ClearWords(int kind)
{
    if (kind < 0 || kind > 4)
        return;
    // Erasing keeps the order of the remaining entries, so the buckets stay sorted as LookupWord
    // needs.
    for (auto& bucket : m_buckets)
        std::erase_if(bucket, [kind](const WordEntry& e) { return e.list == kind; });
}

void TSynHighlighterGLSL::AddWord(std::string_view word, int kind)
{
    if (kind < 0 || kind > 4)
        return;
    // The hash runs over the leading identifier run only; a copy gives it a terminating null.
    const std::string text(word);
    auto& bucket = m_buckets[WordHash(text.c_str())];
    // A repeated word is dropped only within its own list. The same word in another list stays as
    // a second entry, and the rank settles which one is found.
    for (const WordEntry& entry : bucket)
        if (entry.list == kind && EqualIgnoringCase(entry.word, text))
            return;
    const int length = static_cast<int>(text.size());
    const std::uint8_t rank = LookupRank[kind];
    // Keeps the bucket sorted by length, then by rank. A word added both as a type (rank 3) and as
    // a function (rank 1) is therefore found as a function, whichever was added first.
    const auto before = std::find_if(bucket.begin(), bucket.end(), [&](const WordEntry& e) {
        return e.length > length || (e.length == length && e.rank > rank);
    });
    bucket.insert(before,
                  WordEntry{text, length, static_cast<std::uint8_t>(kind), rank, KindOfWordList[kind]});
}

TtkTokenKind TSynHighlighterGLSL::LookupWord(const char* start, int* length) const
{
    int n = 0;
    const int hash = WordHash(start, &n);
    *length = n;
    // Identifier characters have distinct non-zero values, so equal values means equal bytes, and a
    // stored word with any other character can never equal a run of identifier characters.
    for (const WordEntry& entry : m_buckets[hash]) {
        // Shorter entries are passed over and the first longer one ends the search; both steps
        // rely on the sorting done by AddWord.
        if (entry.length < n)
            continue;
        if (entry.length > n)
            break;
        // The match is by exact bytes, so case matters here, unlike in the duplicate test of
        // AddWord.
        if (SameBytes(entry.word.data(), start, n))
            return entry.kind;
    }
    return TtkTokenKind::Identifier;
}

// --- scanner ----------------------------------------------------------------------------------

void TSynHighlighterGLSL::BeginLine(const char* line, int /*lineNumber*/)
{
    // Only the pointer is kept, so the caller's text must stay alive and unchanged while its
    // tokens are read. A null line scans as an empty one.
    m_line = line ? line : "";
    m_cursor = m_line;
    // The first token is current as soon as BeginLine returns, so a loop reads the token before it
    // advances.
    NextToken();
}

namespace {

// Past the end of a block comment ("*/") or to the line break or end; sets `closed` when "*/" was found.
const char* SkipBlockComment(const char* p, bool& closed)
{
    for (;;) {
        // Stops at a star, a line break or the terminating null, so a comment token never runs
        // across a line break.
        p += std::strcspn(p, "*\r\n");
        if (*p != '*') {
            closed = false;
            return p;
        }
        if (p[1] == '/') {
            closed = true;
            return p + 2;
        }
        ++p;
    }
}

// The line break itself is left for the next token.
inline const char* SkipToLineBreak(const char* p)
{
    return p + std::strcspn(p, "\r\n");
}

} // namespace

// The cheap one-character and run tokens are handled here without calls; words, comments and
// directives go to helpers as tail calls, which keeps this hot path free of register spills.
void TSynHighlighterGLSL::NextToken()
{
    const ScannerTables& t = Tables();
    const char* const start = m_cursor;
    const char* p = start;
    m_tokenStart = start;
    const CharClass cls = t.charClass[static_cast<unsigned char>(*p)];

    // Inside a block comment only the end of line and line breaks keep their own meaning.
    if (m_lineState == 1 && cls != ccNull && cls != ccLineFeed && cls != ccReturn)
        return ScanComment(start);

    TtkTokenKind kind;
    switch (cls) {
    case ccNull:
        // The cursor does not move, so further calls keep returning Null instead of running past
        // the end.
        m_tokenKind = TtkTokenKind::Null;
        return;
    case ccIdentStart:
        return ScanWord(start);
    case ccDirective:
    case ccSlash:
        return ScanComment(start);
    case ccSpace:
        kind = TtkTokenKind::Space;
        // Takes the whole run of blanks as one token; line breaks have classes of their own and
        // end it.
        do
            ++p;
        while (t.charClass[static_cast<unsigned char>(*p)] == ccSpace);
        break;
    case ccSymbol:
        // Each symbol is a token of one character, so "+=" comes as two.
        kind = TtkTokenKind::Symbol;
        ++p;
        break;
    case ccDigit:
        return ScanNumber(start);
    case ccDot:
        // Looking one byte ahead is valid because the dot is not the terminator; at worst the next
        // byte is the null.
        if (t.charClass[static_cast<unsigned char>(p[1])] == ccDigit)
            return ScanNumber(start);
        kind = TtkTokenKind::Symbol;
        ++p;
        break;
    case ccLineFeed:
        kind = TtkTokenKind::Space;
        ++p;
        break;
    case ccReturn:
        kind = TtkTokenKind::Space;
        // A "\r\n" pair is one token of two characters, a lone "\r" one of a single character.
        p += p[1] == '\n' ? 2 : 1;
        break;
    default:
        // A byte without a class becomes a token of its own, so a UTF-8 character of three bytes
        // gives three tokens.
        kind = TtkTokenKind::Identifier;
        ++p;
        break;
    }
    m_tokenKind = kind;
    m_cursor = p;
}

[[gnu::noinline]] void TSynHighlighterGLSL::ScanWord(const char* start)
{
    // The first byte is a letter or underscore, so the length is at least 1 and the scan moves on.
    // Digits count as word characters, which makes "vec4" one token.
    int length = 0;
    m_tokenKind = LookupWord(start, &length);
    m_cursor = start + length;
}

// One literal of the GLSL grammar: decimal, octal or hexadecimal integers with an optional u/U, and
// floating literals with a fraction and/or an exponent and an optional f/F/lf/LF. The token ends where
// the grammar stops: "1e" is the number "1" then the word "e", "0x" is "0" then "x", "1.2.3" is "1.2"
// then ".3", "1f" is "1" then "f". A run of digits is taken whole, so "09" is one (invalid octal) number
// for the compiler to report, and "09.5" stays the valid float it is.
[[gnu::noinline]] void TSynHighlighterGLSL::ScanNumber(const char* start)
{
    const ScannerTables& t = Tables();
    auto isDigit = [&t](char c) { return t.charClass[static_cast<unsigned char>(c)] == ccDigit; };
    const char* p = start;
    bool isFloat = false;
    // The third character is tested as well, so "0x" without a hexadecimal digit falls to the
    // decimal branch and ends after the 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && t.isHexDigit[static_cast<unsigned char>(p[2])]) {
        p += 3;
        while (t.isHexDigit[static_cast<unsigned char>(*p)])
            ++p;
    } else {
        while (isDigit(*p))
            ++p;
        // Reached with at least one digit before the dot, or from a dot that a digit follows.
        if (*p == '.') {
            isFloat = true;
            // The dot is passed before any digit is tested, so "1." is a complete float.
            do
                ++p;
            while (isDigit(*p));
        }
        if (*p == 'e' || *p == 'E') {
            // Looks ahead with a second pointer and moves `p` only when a digit follows. In "1e-3"
            // it lands on the 3 and takes all four characters; in "1e+" `p` stays at the e.
            const char* exponent = p + 1;
            if (*exponent == '+' || *exponent == '-')
                ++exponent;
            if (isDigit(*exponent)) {
                isFloat = true;
                p = exponent + 1;
                while (isDigit(*p))
                    ++p;
            }
        }
    }
    // The suffix depends on the form: "1.0f" and "1.0lf" are whole tokens and so is "3u", but
    // "1.0u" ends before the u.
    if (isFloat) {
        if (*p == 'f' || *p == 'F')
            ++p;
        else if ((p[0] == 'l' && p[1] == 'f') || (p[0] == 'L' && p[1] == 'F'))
            p += 2;
    } else if (*p == 'u' || *p == 'U') {
        ++p;
    }
    m_tokenKind = TtkTokenKind::Number;
    m_cursor = p;
}

// A directive, a line or block comment, the rest of a block comment, or a lone "/".
[[gnu::noinline]] void TSynHighlighterGLSL::ScanComment(const char* start)
{
    const char* p = start;
    TtkTokenKind kind = TtkTokenKind::Comment;
    bool closed = false;
    // Tested first because inside a block comment a "#" or "//" has no meaning of its own. If no
    // end is found the state stays 1 and the next line continues the comment.
    if (m_lineState == 1) {
        p = SkipBlockComment(p, closed);
        if (closed)
            m_lineState = 0;
    } else if (*p == '#') {
        kind = TtkTokenKind::Directive;
        p = SkipToLineBreak(p);
    } else if (p[1] == '/') {
        p = SkipToLineBreak(p);
    } else if (p[1] == '*') {
        p = SkipBlockComment(p + 2, closed);
        m_lineState = closed ? 0 : 1;
    } else {
        kind = TtkTokenKind::Symbol;
        ++p;
    }
    m_tokenKind = kind;
    m_cursor = p;
}

std::string TSynHighlighterGLSL::TokenText() const
{
    // Makes a copy that may outlive the line, whereas TokenView points into the scanned text and
    // is valid only as long as that is.
    return std::string(TokenView());
}

std::string_view TSynHighlighterGLSL::TokenView() const
{
    return std::string_view(m_tokenStart, static_cast<std::size_t>(m_cursor - m_tokenStart));
}

TSynHighlighterAttributes* TSynHighlighterGLSL::AttributeOfKind(TtkTokenKind kind) const
{
    // Blanks share the identifier's attribute. Null has none, so a caller that asks at the end of
    // a line must expect a null pointer.
    switch (kind) {
    case TtkTokenKind::Comment:
        return &CommentAttri();
    case TtkTokenKind::Identifier:
    case TtkTokenKind::Space:
        return &IdentifierAttri();
    case TtkTokenKind::Variable:
        return &VarAttri();
    case TtkTokenKind::Function:
        return &FuncAttri();
    case TtkTokenKind::Constant:
        return &ConstAttri();
    case TtkTokenKind::Type:
        return &TypeAttri();
    case TtkTokenKind::Keyword:
        return &QualiAttri();
    case TtkTokenKind::Number:
        return &NumberAttri();
    case TtkTokenKind::Symbol:
        return &SymbolAttri();
    case TtkTokenKind::Directive:
        return &DirectAttri();
    case TtkTokenKind::Null:
        break;
    }
    return nullptr;
}

TSynHighlighterAttributes* TSynHighlighterGLSL::TokenAttribute() const
{
    return AttributeOfKind(m_tokenKind);
}

const std::string& TSynHighlighterGLSL::IdentifierChars()
{
    // The same characters that have a value in charValue; a change to one needs the same change in
    // the other.
    static const std::string chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    return chars;
}

const std::string& TSynHighlighterGLSL::SampleText()
{
    static const std::string text = "#define directiv_test\n"
                                    "/*Beispielcode*/\n"
                                    "uniform sampler2D Texture0;\n"
                                    "uniform sampler2D Texture1;\n"
                                    "uniform sampler2D Texture2;\n"
                                    "uniform sampler2D Texture3;\n"
                                    "\n"
                                    "void main(void)\n"
                                    "{\n"
                                    "    vec4 mask     = vec4(0.5, 1.0, 0.3, 0.8);\n"
                                    "    vec2 TexCoord = vec2(gl_TexCoord[0]);\n"
                                    "    vec4 RGB      = texture2D(Texture0, TexCoord);\n"
                                    "\n"
                                    "    gl_LightSource[gl_MaxLights].ambient = vec4(1.0, 1.0, 1.0, 0.0);\n"
                                    "    gl_FragColor = texture2D(Texture1, TexCoord) * RGB.r * mask.r +\n"
                                    "                   texture2D(Texture2, TexCoord) * RGB.g * mask.g +\n"
                                    "                   texture2D(Texture3, TexCoord) * RGB.b * mask.b +\n"
                                    "                   texture2D(Texture3, TexCoord) * RGB.a * mask.a;\n"
                                    "}";
    return text;
}

const std::string& TSynHighlighterGLSL::DefaultFilter()
{
    static const std::string filter = "OpenGL Shading Language (*.glsl)|*.GLSL";
    return filter;
}

// --- attribute section ------------------------------------------------------------------------

std::string TSynHighlighterGLSL::AttributesText() const
{
    std::string text;
    // Writes the sections in name order with decimal numbers, in the form that ApplyAttributesText
    // reads back.
    for (const TSynHighlighterAttributes* attribute : m_sortedAttributes) {
        text += "[" + attribute->Name() + "]\r\n";
        text += "Background=" + std::to_string(attribute->Background()) + "\r\n";
        text += "Foreground=" + std::to_string(attribute->Foreground()) + "\r\n";
        text += "Style=" + std::to_string(static_cast<int>(attribute->Style())) + "\r\n";
        text += "\r\n";
    }
    return text;
}

void TSynHighlighterGLSL::SaveAttributes(TStream& stream) const
{
    WriteString(AttributesText(), stream);
}

void TSynHighlighterGLSL::ApplyAttributesText(std::string_view text)
{
    // section (lower case) -> key (lower case) -> value; the first occurrence of a key wins.
    std::map<std::string, std::map<std::string, std::string>> sections;
    // Points into `sections` and stays valid while more sections are added, since std::map does
    // not move its elements.
    std::map<std::string, std::string>* current = nullptr;
    for (const std::string& rawLine : SplitLines(text)) {
        const std::string_view line = Trim(rawLine);
        if (line.empty() || line.front() == ';')
            continue;
        // Both brackets must be there, which means at least two characters, so the subtraction
        // below cannot wrap.
        if (line.front() == '[' && line.back() == ']') {
            // A section that occurs again continues the earlier one instead of replacing it.
            current = &sections[LowerCase(Trim(line.substr(1, line.size() - 2)))];
            continue;
        }
        const auto equals = line.find('=');
        // Keys before the first section header and lines without "=" are skipped.
        if (!current || equals == std::string_view::npos)
            continue;
        current->try_emplace(LowerCase(Trim(line.substr(0, equals))),
                             std::string(Trim(line.substr(equals + 1))));
    }

    // Goes by the known attributes, so unknown sections have no effect and an attribute without a
    // section keeps its values.
    for (auto& attribute : m_attributes) {
        const auto section = sections.find(LowerCase(attribute->Name()));
        if (section == sections.end())
            continue;
        const auto& keys = section->second;
        std::int32_t value = 0;
        // A missing or malformed number leaves that setting as it is. Each setter that changes
        // something notifies the listeners separately, so one load can call them several times.
        if (auto key = keys.find("background"); key != keys.end() && ParseInt32(key->second, value))
            attribute->SetBackground(value);
        if (auto key = keys.find("foreground"); key != keys.end() && ParseInt32(key->second, value))
            attribute->SetForeground(value);
        if (auto key = keys.find("style"); key != keys.end() && ParseInt32(key->second, value))
            attribute->SetStyle(static_cast<TFontStyles>(value & 0x0F));
    }
}

void TSynHighlighterGLSL::LoadAttributes(TStream& stream)
{
    // A block that cannot be read whole changes nothing and fails like any early end of data.
    const std::string text =
        ReadTextBlock(stream, "TSynHighlighterGLSL.LoadAttributes: large amount of data");
    ApplyAttributesText(text);
}
