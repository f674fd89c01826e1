#include <epoxy/gl.h>

#include "gl/uglTexture.h"

#include "gl/uglUtils.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>

namespace {

// Pictures may be larger than the other files the program reads; the decoder bounds what it allocates.
constexpr std::int64_t MaxImageFileBytes = 256 * 1024 * 1024;

} // namespace

TglTexture::TglTexture(const std::filesystem::path& path, bool mipMap, float anisotropy) : m_fileName(path)
{
    // Read through the program's file reader: a FIFO or device given as a picture is refused, not waited on.
    QByteArray bytes;
    try {
        bytes = QByteArray::fromStdString(ReadFileBytes(path, MaxImageFileBytes));
    } catch (const EStreamError& error) {
        throw glTextureException(std::string("TglTexture.LoadFromFile - can't load image: ") + error.what());
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull())
        throw glTextureException("TglTexture.LoadFromFile - can't load image \"" + path.string() +
                                 "\": " + reader.errorString().toStdString());
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (image.width() > maxSize || image.height() > maxSize)
        throw glTextureException("TglTexture.LoadFromFile - image too large for the driver: \"" +
                                 path.string() + "\"");
    // Before OpenGL 2.0 a texture's sides must be powers of two unless the driver says otherwise.
    if (CurrentExtensions().Version < 20 && !epoxy_has_gl_extension("GL_ARB_texture_non_power_of_two")) {
        const auto powerOfTwo = [maxSize](int size) {
            int result = 1;
            while (result < size && result * 2 <= maxSize)
                result *= 2;
            return result;
        };
        const QSize size(powerOfTwo(image.width()), powerOfTwo(image.height()));
        if (size != image.size())
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // GL's first row is the bottom one.
    image = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    m_width = image.width();
    m_height = image.height();

    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.constBits());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Mipmaps only where the driver generates them; a driver without leaves plain linear filtering.
    m_mipMapped = mipMap && GenerateMipmaps(GL_TEXTURE_2D);
    if (m_mipMapped) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    const TglExtensions& extensions = CurrentExtensions();
    if (extensions.EXT_texture_filter_anisotropic && extensions.MaxAnisotropy >= 1 && anisotropy >= 1)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        std::min(anisotropy, extensions.MaxAnisotropy));
    glBindTexture(GL_TEXTURE_2D, 0);
}

TglTexture::~TglTexture()
{
    glDeleteTextures(1, &m_id);
}

void TglTexture::Bind() const
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_id);
}

void TglTexture::Unbind() const
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
