// A draft of unsaved work: what one editor held (or the scene's state) when it was last written, kept
// apart from the user's files so that a killed run can be taken up again. A draft is a short text header
// (what it is, the file it belongs to, the open project, when it was written) and the body as it was.
#pragma once

#include "core/language/uStream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Drafts of anything larger are neither written nor read.
inline constexpr std::int64_t kMaxDraftBytes = 64 * 1024 * 1024;

struct TDraft {
    // "vertex", "fragment", "geometry", "buffer-N" (N from 0) or "scene".
    std::string Item;
    // The editor's file; empty when the text was never saved (and always for the scene).
    std::string FileName;
    // The project open when the draft was written; empty without one.
    std::string ProjectFileName;
    // Milliseconds since the epoch.
    std::int64_t WrittenAtMs = 0;
    // The editor's text in UTF-8, or the scene's state in the project format.
    std::string Body;
};

// The draft's item is one of those above.
bool IsDraftItem(const std::string& item);
// The buffer number of a "buffer-N" item, none for other items.
std::optional<int> DraftBufferNumber(const std::string& item);

std::string EncodeDraft(const TDraft& draft);
// Raises EShadeforge for bytes that are no draft: another first line, a header without its end, an
// unknown item, a time that is no number.
TDraft DecodeDraft(const std::string& bytes);

// Where a draft's text first differs from the text it would replace: the line number (from 1) and up to
// `count` lines from there, without line ends. Against an empty original (a text never saved) the first
// lines that hold more than spaces. No lines when the texts are the same.
struct TChangedLines {
    int FirstLine = 0;
    std::vector<std::string> Lines;
};
TChangedLines FirstChangedLines(const std::string& draft, const std::string& original, int count);
