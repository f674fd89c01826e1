// Where the program keeps its data/ and lang/ folders: beside the executable when it may write there
// (the build tree), else in the user's XDG data folder, seeded from the shipped defaults.
#pragma once

#include <filesystem>

// The folder that holds data/ and lang/ for a program started from `exeDir`. When that is the user's
// `xdgDataHome`/shadeforge, the shipped files missing there are copied in first (the user's own files
// are never replaced). Copying is best effort: a file that cannot be copied is simply not there.
std::filesystem::path ResolveDataBase(const std::filesystem::path& exeDir,
                                      const std::filesystem::path& xdgDataHome);

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::filesystem::path DefaultXdgDataHome();
