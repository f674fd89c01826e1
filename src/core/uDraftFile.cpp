/*
 * Writes a draft as a fixed first line, name=value fields, an empty line and the raw body, and
 * reads it back. EncodeDraft checks nothing; DecodeDraft throws EShadeforge instead, so an unknown
 * item is noticed only on reading. FirstChangedLines stands apart from that format and compares
 * two texts line by line. Both sides use SplitLines, whose views point into the text passed in and
 * must not outlive it.
 */
#include "core/uDraftFile.h"

#include "core/uLineEscape.h"

#include <charconv>
#include <string_view>

namespace {

constexpr std::string_view kMagic = "Shadeforge draft 1";
// A header is a handful of short lines; one longer than this is damage, not a draft.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Buffer numbers stay small; the canvas has a few buffers at most.
constexpr int kMaxBufferNumber = 99;

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The end position itself still counts, so a text that ends in a line break yields a last
    // empty line, and an empty text yields one empty line.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Without this, texts that differ only in CRLF against LF line ends would show as changed
        // from the first line on.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

} // namespace

std::optional<int> DraftBufferNumber(const std::string& item)
{
    constexpr std::string_view prefix = "buffer-";
    if (item.size() <= prefix.size() || item.size() > prefix.size() + 2 ||
        item.compare(0, prefix.size(), prefix))
        return std::nullopt;
    int number = 0;
    const char* first = item.data() + prefix.size();
    const char* last = item.data() + item.size();
    const auto [end, error] = std::from_chars(first, last, number);
    // Each number has one spelling: buffer-0 and buffer-12 pass, while buffer-07 is refused for
    // its leading zero, buffer-1x because the digits stop early, and buffer--1 as negative.
    if (error != std::errc() || end != last || number < 0 || number > kMaxBufferNumber ||
        (*first == '0' && last - first > 1))
        return std::nullopt;
    return number;
}

bool IsDraftItem(const std::string& item)
{
    return item == "vertex" || item == "fragment" || item == "geometry" || item == "scene" ||
           DraftBufferNumber(item).has_value();
}

std::string EncodeDraft(const TDraft& draft)
{
    std::string bytes(kMagic);
    // A raw line break in a file name would split its field, hence the escaping; Item goes in
    // unescaped.
    bytes += "\nitem=" + draft.Item + "\nfile=" + EscapeLine(draft.FileName) +
             "\nproject=" + EscapeLine(draft.ProjectFileName) +
             "\ntime=" + std::to_string(draft.WrittenAtMs) + "\n\n";
    return bytes + draft.Body;
}

TDraft DecodeDraft(const std::string& bytes)
{
    const std::size_t headerEnd = bytes.find("\n\n");
    if (bytes.compare(0, kMagic.size() + 1, std::string(kMagic) + '\n') != 0)
        throw EShadeforge("not a draft");
    if (headerEnd == std::string::npos || headerEnd > kMaxHeaderBytes)
        throw EShadeforge("the draft's header has no end");
    TDraft draft;
    bool hasTime = false;
    // The fields lie between the first line and the empty line; a header of the first line alone has none.
    const std::size_t fieldsStart = kMagic.size() + 1;
    // The first line has 18 characters, so fields start at 19. With the empty line right after it,
    // headerEnd is 18, and the unsigned subtraction would wrap round and take the body in as
    // fields.
    const std::string_view fields = headerEnd > fieldsStart
                                        ? std::string_view(bytes).substr(fieldsStart, headerEnd - fieldsStart)
                                        : std::string_view();
    for (const std::string_view line : SplitLines(fields)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        // Split at the first equals sign, so a value may hold more of them.
        const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "item") {
            draft.Item = std::string(value);
        } else if (key == "file") {
            draft.FileName = UnescapeLine(value);
        } else if (key == "project") {
            draft.ProjectFileName = UnescapeLine(value);
        } else if (key == "time") {
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), draft.WrittenAtMs);
            // A number with anything after it counts as no time; when the field is repeated, the
            // last one decides.
            hasTime = error == std::errc() && end == value.data() + value.size();
        }
        // Later fields are passed over, so drafts of newer runs still read.
    }
    if (!IsDraftItem(draft.Item))
        throw EShadeforge("the draft names no known item");
    if (!hasTime)
        throw EShadeforge("the draft has no time");
    // The header ended at the first empty line, so empty lines within the body stay part of it.
    draft.Body = bytes.substr(headerEnd + 2);
    return draft;
}

TChangedLines FirstChangedLines(const std::string& draft, const std::string& original, int count)
{
    const std::vector<std::string_view> ours = SplitLines(draft);
    TChangedLines changed;
    const auto take = [&](std::size_t from) {
        changed.FirstLine = static_cast<int>(from) + 1;
        for (std::size_t i = from; i < ours.size() && static_cast<int>(changed.Lines.size()) < count; ++i)
            changed.Lines.emplace_back(ours[i]);
    };
    if (original.empty()) {
        // Leading blank lines are skipped but still counted in the line number; a draft of blank
        // lines alone leaves FirstLine at 0.
        for (std::size_t i = 0; i < ours.size(); ++i)
            if (ours[i].find_first_not_of(" \t") != std::string_view::npos) {
                take(i);
                break;
            }
        return changed;
    }
    const std::vector<std::string_view> theirs = SplitLines(original);
    std::size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i])
        ++i;
    if (i == ours.size() && i == theirs.size())
        return changed;
    // The draft only lost lines at its end: the first missing line is where it differs, with nothing to show.
    take(i);
    if (changed.Lines.empty())
        changed.FirstLine = static_cast<int>(i) + 1;
    return changed;
}
