// A 2D texture loaded from a PNG, JPEG or BMP file, with mipmaps and anisotropic filtering.
#pragma once

#include <epoxy/gl.h>

#include "core/language/uStream.h"

#include <filesystem>

class glTextureException : public EShadeforge {
public:
    using EShadeforge::EShadeforge;
};

class TglTexture {
public:
    // Decodes the file and creates the GL texture; raises glTextureException when the image cannot be
    // read or is larger than the driver takes. Mipmaps are built only where the driver can generate
    // them (see GenerateMipmaps), anisotropy only with an anisotropic-filtering extension and limited to
    // the driver's maximum. Before OpenGL 2.0, without GL_ARB_texture_non_power_of_two, the image is
    // scaled up to power-of-two sides.
    explicit TglTexture(const std::filesystem::path& path, bool mipMap = true, float anisotropy = 16);
    ~TglTexture();
    TglTexture(const TglTexture&) = delete;
    TglTexture& operator=(const TglTexture&) = delete;

    // Binds to the active texture unit with 2D texturing enabled there.
    void Bind() const;
    // Binds texture 0 to the active unit and disables 2D texturing there.
    void Unbind() const;

    GLuint ID() const { return m_id; }
    // The same picture upside down, as a texture of its own made on first use (context current) and
    // freed with this one; a channel flips its image with it.
    GLuint FlippedID() const;
    const std::filesystem::path& FileName() const { return m_fileName; }
    // The size of the GL texture (after any power-of-two scaling).
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Whether the texture has generated mipmaps (and a mipmapping minification filter).
    bool MipMapped() const { return m_mipMapped; }

private:
    GLuint m_id = 0;
    std::filesystem::path m_fileName;
    int m_width = 0;
    int m_height = 0;
    bool m_mipMapped = false;
    float m_anisotropy = 0;
    mutable GLuint m_flippedId = 0;
};
