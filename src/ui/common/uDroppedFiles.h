// What a drag carries for the windows that take files: the local files of its URLs.
#pragma once

#include <QStringList>

class QMimeData;

// The local files among the drag's URLs, in their order; none for a drag of other things.
QStringList DroppedLocalFiles(const QMimeData* data);
