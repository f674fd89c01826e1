/*
 * Loads an image file through Qt and holds it as an OpenGL 2D texture for as long as the object
 * lives. The constructor does the whole job: decode, check, upload, set filters, and leave the
 * target unbound. Construction, binding and destruction all issue GL calls, so the owning context,
 * or one sharing its objects, must be current for them.
 */
#include <epoxy/gl.h>

#include "render/uglTexture.h"

#include "render/uglUtils.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>

TglTexture::TglTexture(const std::filesystem::path& path, bool mipMap, float anisotropy) : m_fileName(path)
{
    const QString fileName = QString::fromStdString(path.string());
    QImageReader reader(fileName);
    QImage image = reader.read();
    if (image.isNull())
        throw glTextureException("TglTexture.LoadFromFile - can't load image \"" + path.string() +
                                 "\": " + reader.errorString().toStdString());
    // Both failure checks run before a texture name is generated. The destructor does not run when
    // a constructor throws, so a name created earlier would leak.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (image.width() > maxSize || image.height() > maxSize)
        throw glTextureException("TglTexture.LoadFromFile - image too large for the driver: \"" +
                                 path.string() + "\"");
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
    if (mipMap) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    const TglExtensions& extensions = CurrentExtensions();
    // The request is capped at the driver's limit: 16 asked where the limit is 8 gives 8. Zero or
    // less leaves the GL default.
    if (extensions.EXT_texture_filter_anisotropic && anisotropy > 0)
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
