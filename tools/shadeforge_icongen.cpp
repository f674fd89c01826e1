// Build-time tool: renders the SVG icon sources under data/icons/src into the PNG files the program and
// the desktop read, and draws a contact sheet of them for a quick look.
//
//   shadeforge_icongen render <svg dir> <png dir>
//   shadeforge_icongen sheet <png dir> <sheet.png> [scale [name pattern]]
//
// Tool bar and menu icons are drawn on a 16-pixel grid and named NN_name.svg; each gives
// NN_name_16.png, NN_name_32.png and their @2x variants. A source NN_name_32.svg, when present, is
// used in place of NN_name.svg for the 32-pixel sizes. File type icons (icon_*.svg) and the program's
// icon (shadeforge.svg) give <stem>_16/32/48/256.png.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool WritePng(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "%s: cannot write\n", qPrintable(path));
        return false;
    }
    return true;
}

bool Render(const QString& svgPath, int size, const QString& pngPath)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a valid SVG file\n", qPrintable(svgPath));
        return false;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return WritePng(image.convertToFormat(QImage::Format_ARGB32), pngPath);
}

int RenderAll(const QString& svgDir, const QString& pngDir)
{
    if (!QDir().mkpath(pngDir)) {
        std::fprintf(stderr, "%s: cannot create the folder\n", qPrintable(pngDir));
        return 1;
    }
    // A source that was removed or renamed must not leave its old pictures behind.
    QDir target(pngDir);
    for (const QString& old : target.entryList({QStringLiteral("*.png")}, QDir::Files))
        target.remove(old);
    const QDir sources(svgDir);
    const QStringList files = sources.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    const QRegularExpression numbered(QStringLiteral("^(\\d\\d_[a-z0-9_]+?)(_32)?\\.svg$"));
    const QRegularExpression large(QStringLiteral("^((icon_[a-z0-9_]+)|shadeforge)\\.svg$"));
    int count = 0;
    bool ok = true;
    for (const QString& file : files) {
        const QString path = sources.filePath(file);
        const QString out = pngDir + u'/';
        if (const auto match = numbered.match(file); match.hasMatch()) {
            const QString stem = match.captured(1);
            const bool largeVariant = match.hasCaptured(2);
            const bool hasLargeVariant = sources.exists(stem + QStringLiteral("_32.svg"));
            if (!largeVariant) {
                ok &= Render(path, 16, out + stem + QStringLiteral("_16.png"));
                ok &= Render(path, 32, out + stem + QStringLiteral("_16@2x.png"));
            }
            if (largeVariant || !hasLargeVariant) {
                ok &= Render(path, 32, out + stem + QStringLiteral("_32.png"));
                ok &= Render(path, 64, out + stem + QStringLiteral("_32@2x.png"));
            }
        } else if (const auto match = large.match(file); match.hasMatch()) {
            for (int size : {16, 32, 48, 256})
                ok &= Render(path, size, out + match.captured(1) + QStringLiteral("_%1.png").arg(size));
        } else {
            std::fprintf(stderr, "%s: not an icon name (NN_name.svg, icon_name.svg or shadeforge.svg)\n",
                         qPrintable(path));
            ok = false;
            continue;
        }
        ++count;
    }
    if (count == 0) {
        std::fprintf(stderr, "%s: no icon sources\n", qPrintable(svgDir));
        return 1;
    }
    return ok ? 0 : 1;
}

// Every PNG of the folder, one row per icon name, sizes left to right, magnified without smoothing so
// single pixels can be judged; on a light and a dark half to catch edges that vanish on either.
int Sheet(const QString& pngDir, const QString& sheetPath, int scale, const QRegularExpression& pattern)
{
    const QDir dir(pngDir);
    const QStringList files = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QMap<QString, QList<QImage>> rows;
    const QRegularExpression sized(QStringLiteral("^(.*)_(\\d+)(@2x)?\\.png$"));
    for (const QString& file : files) {
        const auto match = sized.match(file);
        if (!match.hasMatch() || match.captured(2).toInt() > 64 || !pattern.match(file).hasMatch())
            continue;
        QImage image(dir.filePath(file));
        if (!image.isNull())
            rows[match.captured(1)].append(image);
    }
    if (rows.isEmpty()) {
        std::fprintf(stderr, "%s: no icons\n", qPrintable(pngDir));
        return 1;
    }
    int columns = 0;
    int largest = 0;
    for (const auto& row : rows) {
        columns = std::max<int>(columns, row.size());
        for (const QImage& image : row)
            largest = std::max(largest, std::max(image.width(), image.height()));
    }
    const int cell = largest * scale + 8;
    QImage sheet(cell * columns * 2, cell * int(rows.size()), QImage::Format_ARGB32);
    QPainter painter(&sheet);
    painter.fillRect(QRect(0, 0, sheet.width() / 2, sheet.height()), QColor(0xf0, 0xf0, 0xf0));
    painter.fillRect(QRect(sheet.width() / 2, 0, sheet.width() / 2, sheet.height()),
                     QColor(0x30, 0x30, 0x30));
    int y = 0;
    for (const auto& row : rows) {
        for (int half = 0; half < 2; ++half) {
            int x = half * cell * columns;
            for (const QImage& image : row) {
                const QImage big =
                    image.scaled(image.size() * scale, Qt::KeepAspectRatio, Qt::FastTransformation);
                painter.drawImage(x + 4, y + 4, big);
                x += cell;
            }
        }
        y += cell;
    }
    painter.end();
    return WritePng(sheet, sheetPath) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Painting into images needs neither a display nor fonts: no application object, no platform.
    const bool render = argc == 4 && std::strcmp(argv[1], "render") == 0;
    const bool sheet = argc >= 4 && argc <= 6 && std::strcmp(argv[1], "sheet") == 0;
    if (!render && !sheet) {
        std::fprintf(stderr,
                     "usage: %s render <svg dir> <png dir>\n"
                     "       %s sheet <png dir> <sheet.png> [scale [name pattern]]\n",
                     argv[0], argv[0]);
        return 2;
    }
    if (render)
        return RenderAll(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int scale = argc >= 5 ? std::clamp(std::atoi(argv[4]), 1, 8) : 4;
    const QRegularExpression pattern(argc == 6 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral("."));
    if (!pattern.isValid()) {
        std::fprintf(stderr, "%s: %s\n", argv[5], qPrintable(pattern.errorString()));
        return 2;
    }
    return Sheet(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), scale, pattern);
}
