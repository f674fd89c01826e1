// The program's icons: the tool bar and menu pictures by their number, and the program's own icon,
// read from the PNG files in data/icons.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>

#include <filesystem>

// The tool bar and menu icons are numbered 0 to IconCount - 1.
constexpr int IconCount = 14;

// The file name stem of icon `number`, e.g. "03_file_save"; empty for a number out of range.
QString IconStem(int number);

// The folder the icons are read from. Until it is set, it is data/icons in the data folder the program
// resolves beside its executable (ResolveDataBase).
void SetIconFolder(const std::filesystem::path& folder);
std::filesystem::path IconFolder();

// Icon `number` with its 16- and 32-pixel pictures (<stem>_16.png, <stem>_32.png) and their
// double-resolution variants (<stem>_16@2x.png, <stem>_32@2x.png). A picture that is missing or cannot
// be read is left out; with none at all, or a number out of range, the icon is null.
QIcon LoadIcon(int number);

// The program's icon from shadeforge_<size>.png in every size present; null when there is none.
QIcon ApplicationIcon();

// The bytes of a picture file; empty when it is missing, unreadable or no regular file (a FIFO in the
// icon folder must not stop the start-up).
QByteArray ReadPictureFile(const std::filesystem::path& file);
