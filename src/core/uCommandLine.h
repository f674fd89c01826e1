// The program's command-line syntax, shared by the first start and every hand-over from a second
// start: the tokenizer, the file to open (after "-o" or on its own), the kind of file by its extension,
// and the inverse join.
#pragma once

#include "core/language/uStream.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An argument list that the command-line syntax cannot carry (see JoinCommandLine).
class ECommandLine : public EShadeforge {
public:
    using EShadeforge::EShadeforge;
};

// What a file named after "-o" opens, chosen by its extension (compared without letter case).
enum class TFileStage {
    Other,    // any other extension, or none: nothing is opened
    Vertex,   // ".vert"
    Fragment, // ".frag"
    Geometry, // ".geo"
    Project,  // ".spr"
    Program,  // ".glsl", a shader program file
};

// Splits a command line: a space ends the current token, even an empty one; a double quote starts a
// run up to the next double quote (or the end) in which spaces do not split, the quotes themselves are
// dropped; a final token is kept only when it is not empty.
std::vector<std::string> TokenizeCommandLine(std::string_view text);

// Which token names the file to open (tokens[0] is the program): the token after the first "-o" (either
// letter case), else the first later token that is not empty and does not start with '-', as in
// "shadeforge wave.frag". Nothing when there is none.
std::optional<std::size_t> FileArgument(const std::vector<std::string>& tokens);
// The token FileArgument names; empty when there is none.
std::string FileToOpen(const std::vector<std::string>& tokens);

// The kind of `path` by its extension: from the last period of the file name (after the last '/') on.
TFileStage StageOfFile(std::string_view path);

// A command line that TokenizeCommandLine reads back as exactly `args`: arguments that are empty or
// hold a space are quoted, and an empty last argument gets a trailing space so it is not dropped.
// The syntax has no way to carry a double quote inside an argument (every quote is dropped), so an
// argument holding one throws ECommandLine rather than handing over a different file name.
std::string JoinCommandLine(const std::vector<std::string>& args);
