#include <epoxy/gl.h>

#include "gl/uglTexture.h"

#include "gl/uglUtils.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <vector>

namespace {

// Pictures may be larger than the other files the program reads; the decoder bounds what it allocates.
constexpr std::int64_t MaxImageFileBytes = 256 * 1024 * 1024;

// Filtering of the bound texture: linear, through its mipmaps when it has them, anisotropic where the
// driver offers it.
void SetFiltering(bool mipMapped, float anisotropy)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipMapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    const TglExtensions& extensions = CurrentExtensions();
    if (extensions.EXT_texture_filter_anisotropic && extensions.MaxAnisotropy >= 1 && anisotropy >= 1)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        std::min(anisotropy, extensions.MaxAnisotropy));
}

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
    // Mipmaps only where the driver generates them; a driver without leaves plain linear filtering.
    m_mipMapped = mipMap && GenerateMipmaps(GL_TEXTURE_2D);
    m_anisotropy = anisotropy;
    SetFiltering(m_mipMapped, m_anisotropy);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TglTexture::~TglTexture()
{
    glDeleteTextures(1, &m_id);
    if (m_flippedId)
        glDeleteTextures(1, &m_flippedId);
}

GLuint TglTexture::FlippedID() const
{
    if (m_flippedId)
        return m_flippedId;
    const auto rowBytes = static_cast<std::size_t>(m_width) * 4;
    std::vector<unsigned char> pixels(rowBytes * static_cast<std::size_t>(m_height));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (std::size_t top = 0, bottom = static_cast<std::size_t>(std::max(m_height, 1) - 1); top < bottom;
         ++top, --bottom)
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * rowBytes),
                         pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowBytes),
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom * rowBytes));
    glGenTextures(1, &m_flippedId);
    glBindTexture(GL_TEXTURE_2D, m_flippedId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    SetFiltering(m_mipMapped && GenerateMipmaps(GL_TEXTURE_2D), m_anisotropy);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return m_flippedId;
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
