/*
 * Reduces a drag's data to local paths; null data gives an empty list.
 */
#include "ui/common/uDroppedFiles.h"

#include <QMimeData>
#include <QUrl>

QStringList DroppedLocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    // A mixed drag keeps its files; remote URLs are skipped.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}
