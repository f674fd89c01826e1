// The program's one list of texture slots: scene objects refer to textures by slot number. Holds the
// project's texture folder, copies images into it, and writes and reads the project's texture block.
#pragma once

#include "gl/uglTexture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TglTextureList {
public:
    int Count() const { return static_cast<int>(m_slots.size()); }
    // The texture of a slot; null for an empty slot or a number outside the list.
    TglTexture* Texture(int number) const;

    // Appends an empty slot and returns its number.
    int AddSlot();
    // Removes a slot (freeing its texture); later slots move down one number.
    void DeleteSlot(int number);
    // Empties the list; the folder stays.
    void Clear();

    // Null for a path that names no file (missing, or a directory: silently) or an image that cannot be
    // decoded (reported through OnError).
    std::unique_ptr<TglTexture> LoadTexture(const std::filesystem::path& file) const;
    // Loads a file into a valid slot; with a texture folder the file is copied there first. The slot's
    // previous texture is released only when the new one loaded; returns whether it did.
    bool LoadSlot(int number, const std::filesystem::path& file, bool overwrite);
    // The picture of `file` as a texture (context current), or null with the reason in `why`.
    static std::unique_ptr<TglTexture> ReadImage(const std::filesystem::path& file, std::string& why);
    // Puts a texture into slot `number` (>= 0), adding empty slots up to it; the slot's former texture
    // goes. Its file goes into the texture folder when the project is saved, as every slot's does.
    void PutTexture(int number, std::unique_ptr<TglTexture> texture);
    // Copies a file into the texture folder; without overwrite an existing name gets the first free
    // "(k)" suffix from 2 on. Returns the copy's path.
    std::filesystem::path CopyIntoFolder(const std::filesystem::path& file, bool overwrite) const;

    // The path without the texture folder, when the folder is set and occurs in it.
    std::string DisplayName(const std::string& path) const;
    std::string TextureCaption(int number) const;
    static std::string EmptySlotLine();
    static std::string NoTextureLine();

    // Copies every loaded image into `folder` (which becomes the texture folder), reloads it from there
    // and writes the names the copies got.
    void WriteTextureBlock(TStream& stream, const std::string& folder);
    void ReadTextureBlock(TStream& stream, const std::string& folder);
    // A texture block of these names, as ReadTextureNames reads it back.
    static void WriteTextureNames(TStream& stream, const std::vector<std::string>& names);
    // The image file of every slot, empty for an empty slot.
    std::vector<std::string> FileNames() const;
    // The names of a texture block, read whole; none for a block version below 100.
    static std::optional<std::vector<std::string>> ReadTextureNames(TStream& stream);
    // Replaces the slots with the images of these names, each looked up in `folder` first.
    void LoadTextureNames(const std::vector<std::string>& names, const std::string& folder);

    // The project's texture folder with a trailing separator, or empty.
    std::string TextureFolder;
    // Receives the messages of images that could not be loaded (prefixed "[TextureForm] ").
    std::function<void(const std::string&)> OnError;

private:
    std::vector<std::unique_ptr<TglTexture>> m_slots;
};

// Slot references after slot `deletedNumber` was removed from the list: references to it become -1 (no
// texture), references to later slots move down one.
void RenumberTextureSlots(std::vector<std::int32_t>& textures, int deletedNumber);
