/*
 * Loads images through TglTextureList on a live GL context and checks the result at three levels:
 * the GL texture object, the slot list and the bytes on disk. The fixture gives each test an empty
 * folder, a new list and an error log filled through the list's OnError callback, so a test can
 * tell a reported failure from a silent one. Tests write small images, load them directly or into
 * slots, and then read back pixels, file names, captions or the saved texture block. The last test
 * needs no GL, as it only renumbers slot references in a plain vector.
 */
#include "GLTestContext.h"

#include "core/language/uUtils.h"
#include "gl/uglTextureList.h"
#include "gl/uglUtils.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>

#include <QImage>

namespace {

// ASSERT_TRUE leaves only this helper when a save fails, so the calling test runs on and fails
// again at its load. The default 8x4 size halves evenly for the mipmap check.
void SaveImage(const std::filesystem::path& path, QColor colour, const char* format, int width = 8,
               int height = 4)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), format));
}

// Members are destroyed in reverse order, so the list goes before the error log its callback
// writes to and before the folder its files lie in.
class TexturesTest : public GLTest {
protected:
    TempDir dir;
    std::vector<std::string> errors;
    TglTextureList list;
    void SetUp() override
    {
        GLTest::SetUp();
        list.OnError = [this](const std::string& message) { errors.push_back(message); };
    }
};

} // namespace

TEST_F(TexturesTest, PngJpegAndBmpLoadIntoMipmappedTextures)
{
    SaveImage(dir / "red.png", Qt::red, "PNG");
    SaveImage(dir / "green.jpg", Qt::green, "JPEG", 16, 16);
    SaveImage(dir / "blue.bmp", Qt::blue, "BMP");
    for (const char* name : {"red.png", "green.jpg", "blue.bmp"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<TglTexture> texture = list.LoadTexture(dir / name);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->FileName(), dir / name);
        EXPECT_TRUE(glIsTexture(texture->ID()));
        // Unit 1 is chosen instead of the default unit 0 to show that Bind and Unbind act on
        // whichever unit is active. The enable flag read below belongs to that unit too.
        glActiveTexture(GL_TEXTURE1);
        texture->Bind();
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        GLint minFilter = 0, levelOneWidth = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
        // Level 1 exists only if mipmaps were built: an 8 wide image must give 4 there, the 16
        // wide one 8.
        EXPECT_EQ(levelOneWidth, texture->Width() / 2);
        if (CurrentExtensions().EXT_texture_filter_anisotropic) {
            GLfloat anisotropy = 0;
            glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
            // The filter is capped at 16, or lower if the driver's limit is lower: a limit of 8
            // must give 8.
            EXPECT_EQ(anisotropy, std::min(16.0f, CurrentExtensions().MaxAnisotropy));
        }
        // Four bytes a pixel, so 8 x 4 x 4 = 128 bytes for the small images. RGBA rows are
        // multiples of four bytes and need no padding under GL's default pack alignment.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(texture->Width() * texture->Height() * 4));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        texture->Unbind();
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        glActiveTexture(GL_TEXTURE0);
        const int red = pixels[0], green = pixels[1], blue = pixels[2];
        if (std::string(name) == "red.png") {
            EXPECT_EQ(std::vector<int>({red, green, blue}), std::vector<int>({255, 0, 0}));
        }
        // JPEG is lossy, so green is checked against bounds, while the PNG and BMP colours must
        // match exactly.
        if (std::string(name) == "green.jpg") {
            EXPECT_GT(green, 240);
            EXPECT_LT(red, 16);
        }
        if (std::string(name) == "blue.bmp") {
            EXPECT_EQ(std::vector<int>({red, green, blue}), std::vector<int>({0, 0, 255}));
        }
        // The id is copied first because the texture object is gone after reset, and its GL name
        // must be gone with it.
        const GLuint id = texture->ID();
        texture.reset();
        EXPECT_FALSE(glIsTexture(id));
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(TexturesTest, NotAnImageReportsTheTextureMessageAndMissingFilesAreSilent)
{
    // The extension claims a PNG but the content is text, so the file exists and fails only when
    // it is decoded.
    WriteFileAtomically(dir / "notes.png", "this is no picture");
    EXPECT_EQ(list.LoadTexture(dir / "notes.png"), nullptr);
    // This has to be an ASSERT, as errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0],
                ::testing::StartsWith("[TextureForm] TglTexture.LoadFromFile - can't load image \"" +
                                      (dir / "notes.png").string() + "\""));
    EXPECT_EQ(list.LoadTexture(dir / "gone.png"), nullptr);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(TexturesTest, CopyIntoFolderPicksTheFirstFreeNumber)
{
    SaveImage(dir / "wood.png", Qt::darkYellow, "PNG");
    const std::filesystem::path folder = dir / "project" / "texture";
    list.TextureFolder = folder.string() + "/";
    std::filesystem::create_directories(folder);
    // Both plain name and number 2 are taken, so the copy must become wood(3).png. The differing
    // contents show whether an old file was overwritten.
    WriteFileAtomically(folder / "wood.png", "older");
    WriteFileAtomically(folder / "wood(2).png", "older still");

    list.AddSlot();
    list.LoadSlot(0, dir / "wood.png", false);
    ASSERT_NE(list.Texture(0), nullptr);
    EXPECT_EQ(list.Texture(0)->FileName(), folder / "wood(3).png");
    // Equal bytes mean the file was copied as it is, not decoded and saved again.
    EXPECT_EQ(ReadFileBytes(folder / "wood(3).png"), ReadFileBytes(dir / "wood.png"));
    EXPECT_EQ(ReadFileBytes(folder / "wood.png"), "older");
    EXPECT_EQ(list.DisplayName((folder / "wood(3).png").string()), "wood(3).png");
    EXPECT_EQ(list.TextureCaption(0), "(0) wood(3).png");

    // With overwrite (as saving a project does) the name is kept and the old file replaced.
    EXPECT_EQ(list.CopyIntoFolder(dir / "wood.png", true), folder / "wood.png");
    EXPECT_EQ(ReadFileBytes(folder / "wood.png"), ReadFileBytes(dir / "wood.png"));
}

TEST_F(TexturesTest, CaptionsAndSlotLines)
{
    list.AddSlot();
    list.AddSlot();
    list.AddSlot();
    // Indexes outside the three slots, above or below, give the bare text. Slot 1 exists but is
    // empty, so it keeps its number in front.
    EXPECT_EQ(list.TextureCaption(5), "[ - no texture - ]");
    EXPECT_EQ(list.TextureCaption(-1), "[ - no texture - ]");
    EXPECT_EQ(list.TextureCaption(1), "(1) [ - no texture - ]");
    EXPECT_EQ(TglTextureList::EmptySlotLine(), "[ - empty - ]");
    EXPECT_EQ(list.DisplayName("/elsewhere/a.png"), "/elsewhere/a.png");
    list.DeleteSlot(0);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(TexturesTest, TextureBlockRoundTripKeepsNumbering)
{
    SaveImage(dir / "a.png", Qt::red, "PNG");
    SaveImage(dir / "b.bmp", Qt::blue, "BMP");
    list.AddSlot();
    list.AddSlot();
    list.AddSlot();
    list.LoadSlot(0, dir / "a.png", false);
    list.LoadSlot(2, dir / "b.bmp", false);

    const std::string folder = (dir / "proj" / "texture").string() + "/";
    TMemoryStream stream;
    // Writing also copies the images into the folder and moves the list over to it, as the checks
    // after the byte comparison show.
    list.WriteTextureBlock(stream, folder);
    std::string expected;
    {
        // The expected bytes are built by hand: 100, the slot count, then one name per slot
        // without its folder. The empty middle slot is written as an empty string, which keeps
        // b.bmp at index 2.
        TMemoryStream e;
        WriteInt(100, e);
        WriteInt(3, e);
        WriteString("a.png", e);
        WriteString("", e);
        WriteString("b.bmp", e);
        expected = e.Bytes();
    }
    EXPECT_EQ(stream.Bytes(), expected);
    // The images now live in the project's folder and are loaded from there.
    EXPECT_EQ(list.TextureFolder, folder);
    ASSERT_NE(list.Texture(2), nullptr);
    EXPECT_EQ(list.Texture(2)->FileName(), std::filesystem::path(folder + "b.bmp"));

    // Reading back: an image that has gone keeps its slot number as an empty slot.
    std::filesystem::remove(folder + "a.png");
    TglTextureList read;
    // Writing left the position at the end of the stream, so it must be rewound before reading.
    stream.SetPosition(0);
    read.ReadTextureBlock(stream, folder);
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.Texture(0), nullptr);
    EXPECT_EQ(read.Texture(1), nullptr);
    ASSERT_NE(read.Texture(2), nullptr);
    EXPECT_EQ(read.Texture(2)->FileName(), std::filesystem::path(folder + "b.bmp"));

    // An older block leaves the slots as they were; a count the data cannot hold fails cleanly.
    TMemoryStream old;
    // Nothing follows the 99, so a reader that went on to the slot count would run out of data
    // here.
    WriteInt(99, old);
    old.SetPosition(0);
    read.ReadTextureBlock(old, folder);
    EXPECT_EQ(read.Count(), 3);
    TMemoryStream absurd;
    WriteInt(100, absurd);
    // The count claims 2147483647 slots with no names behind it.
    WriteInt(0x7FFFFFFF, absurd);
    absurd.SetPosition(0);
    EXPECT_THROW(read.ReadTextureBlock(absurd, folder), EEndOfStream);
}

TEST_F(TexturesTest, AFailedLoadKeepsTheSlotsTextureAndADirectoryIsSilent)
{
    SaveImage(dir / "a.png", Qt::red, "PNG");
    WriteFileAtomically(dir / "broken.png", "no picture at all");
    std::filesystem::create_directories(dir / "folder.png");
    list.AddSlot();
    ASSERT_TRUE(list.LoadSlot(0, dir / "a.png", false));
    // Comparing this id later shows that the slot still holds the same GL object, not one reloaded
    // from the same file.
    const GLuint id = list.Texture(0)->ID();

    EXPECT_FALSE(list.LoadSlot(0, dir / "broken.png", false));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(list.LoadSlot(0, dir / "missing.png", false));
    EXPECT_FALSE(list.LoadSlot(0, dir / "folder.png", false));
    EXPECT_EQ(errors.size(), 1u) << "a directory is reported like an image";
    ASSERT_NE(list.Texture(0), nullptr);
    EXPECT_EQ(list.Texture(0)->ID(), id);
    EXPECT_TRUE(glIsTexture(id));
    EXPECT_EQ(list.Texture(0)->FileName(), dir / "a.png");
    EXPECT_EQ(list.LoadTexture(dir / "folder.png"), nullptr);
    EXPECT_EQ(errors.size(), 1u);
}

TEST(RenumberTextureSlots, ReferencesFollowTheDeletedSlot)
{
    struct Case {
        std::vector<std::int32_t> before;
        int deleted;
        std::vector<std::int32_t> after;
    };
    // In the first row slot 1 goes: 0 stays, the reference to 1 becomes -1, 2 and 3 move down to 1
    // and 2, and -1 stays. Deleting -1 must change nothing, although 0 and 1 are greater than it.
    const Case cases[] = {
        {{0, 1, 2, 3, -1}, 1, {0, -1, 1, 2, -1}},
        {{2, 2, 0}, 2, {-1, -1, 0}},
        {{0, 1}, 5, {0, 1}},
        {{0, 1, -1}, -1, {0, 1, -1}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        // Renumbering works in place, so it gets a copy and the table stays unchanged.
        std::vector<std::int32_t> textures = c.before;
        RenumberTextureSlots(textures, c.deleted);
        EXPECT_EQ(textures, c.after) << "deleted " << c.deleted;
    }
}
