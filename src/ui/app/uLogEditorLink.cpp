/*
 * Fills in the callbacks through which the log window reaches the editors. Stage lines index the
 * array of three editors directly, while other lines go to the buffer editors first and then to
 * the include viewers. The callbacks keep copies of the editor pointers but references to
 * `buffers` and `includes`, so those objects must live as long as the callbacks can run.
 */
#include "ui/app/uLogEditorLink.h"

#include "ui/editing/uBasicEditorForm.h"
#include "ui/editing/uBufferEditors.h"
#include "ui/editing/uIncludeViewers.h"
#include "ui/editing/uSynEdit.h"
#include "ui/log/uLogForm.h"

void LinkLogToEditors(TLogForm& log, const std::array<TBasicEditorForm*, 3>& editors,
                      std::function<void(TShaderStage)> showStageEditor)
{
    log.ClearStageMarks = [editors](TShaderStage stage) {
        if (stage <= ssGeometry)
            editors[stage]->SynEdit->ClearErrorMarks();
    };
    log.MarkStageLine = [editors](TShaderStage stage, int line, const QString& message) {
        if (stage <= ssGeometry)
            editors[stage]->AddErrorMark(line, message);
    };
    log.ShowStageLine = [editors, show = std::move(showStageEditor)](TShaderStage stage, int line,
                                                                     int column) {
        if (show)
            show(stage);
        // The bound keeps the index within the three editors.
        if (stage <= ssGeometry)
            editors[stage]->ShowLine(line, column);
    };
}

void LinkLogToOtherEditors(TLogForm& log, const std::array<TBasicEditorForm*, 3>& editors,
                           TBufferEditors& buffers, TIncludeViewers& includes)
{
    includes.EditorOfTag = [editors, &buffers](const QString& tag) -> const TBasicEditorForm* {
        const QStringList stageTags = {QStringLiteral("vert"), QStringLiteral("frag"), QStringLiteral("geo")};
        if (const qsizetype stage = stageTags.indexOf(tag); stage >= 0)
            return editors[static_cast<std::size_t>(stage)];
        const QString bufferTag = QStringLiteral("buffer ");
        // The tag is the prefix and one letter: "buffer B" has 8 characters, and 'B' - 'A' gives
        // index 1.
        if (tag.size() != bufferTag.size() + 1 || !tag.startsWith(bufferTag))
            return nullptr;
        const int index = tag.back().unicode() - 'A';
        return index >= 0 && index < buffers.Count() ? buffers.Editor(index) : nullptr;
    };
    log.ShowOtherLine = [&buffers, &includes](const QString& line) {
        if (!buffers.ShowLogLine(line))
            includes.ShowLogLine(line);
    };
}
