// The draft file: what goes in comes out, whatever the file name holds; bytes that are no draft are
// refused with an error; and where a draft first differs from its file.
#include "core/uDraftFile.h"

#include <gtest/gtest.h>

TEST(DraftFile, RoundTripsAnyNameAndBody)
{
    // The second body holds a NUL byte, so its length of 5 is given, since the literal alone would
    // end at the first byte. The third file name mixes a real newline, a typed backslash and n, a
    // percent sign, a carriage return and a closing backslash, so an escape that confuses any two
    // of them shows up.
    for (const TDraft& draft : {
             TDraft{"vertex", "/home/a/shader.vert", "/home/a/p.spr", 1'734'000'000'123, "void main() {}\n"},
             TDraft{"scene", "", "", 0, std::string("\0\x01\n\n\xff", 5)},
             TDraft{"buffer-3", "/tmp/odd\nname \\n\\ 100%.frag\r\\", "", -5, ""},
         }) {
        SCOPED_TRACE(draft.Item);
        const TDraft read = DecodeDraft(EncodeDraft(draft));
        EXPECT_EQ(read.Item, draft.Item);
        EXPECT_EQ(read.FileName, draft.FileName);
        EXPECT_EQ(read.ProjectFileName, draft.ProjectFileName);
        EXPECT_EQ(read.WrittenAtMs, draft.WrittenAtMs);
        EXPECT_EQ(read.Body, draft.Body);
    }
}

TEST(DraftFile, BytesThatAreNoDraftAreRefused)
{
    // Serves the last case below, where the cut at the first blank line drops the separator and
    // the body but leaves the fields whole.
    const std::string good = EncodeDraft({"vertex", "", "", 1, "x"});
    // Except for the first few, which stop early, each input spoils one thing in a draft that
    // would otherwise decode: the version, the blank line, the item name or the time. The item
    // names show that buffer-07 and buffer-100 are refused while buffer-3 above passes.
    for (const std::string& bytes : {
             std::string(),
             std::string("Shadeforge draft 1"),
             std::string("Shadeforge draft 1\n\n"),
             std::string("Shadeforge draft 2\nitem=vertex\ntime=1\n\nx"),
             std::string("Shadeforge draft 1\nitem=vertex\ntime=1\nx"),
             std::string("Shadeforge draft 1\nitem=../../etc\ntime=1\n\nx"),
             std::string("Shadeforge draft 1\nitem=buffer-07\ntime=1\n\nx"),
             std::string("Shadeforge draft 1\nitem=buffer-100\ntime=1\n\nx"),
             std::string("Shadeforge draft 1\nitem=vertex\ntime=12ab\n\nx"),
             std::string("Shadeforge draft 1\nitem=vertex\ntime=99999999999999999999999\n\nx"),
             std::string("Shadeforge draft 1\nitem=vertex\n") + std::string(100'000, 'a') + "\ntime=1\n\nx",
             good.substr(0, good.find("\n\n")),
         }) {
        // The trace keeps 60 bytes, as one input is over 100,000 long.
        SCOPED_TRACE(bytes.substr(0, 60));
        EXPECT_THROW(DecodeDraft(bytes), EShadeforge);
    }
    // Fields a later run adds are passed over.
    EXPECT_EQ(DecodeDraft("Shadeforge draft 1\nitem=geometry\ncursor=4:2\nnoise\ntime=7\n\nbody").Body,
              "body");
}

TEST(DraftFile, FirstChangedLines)
{
    struct Case {
        const char* Draft;
        const char* Original;
        int FirstLine;
        std::vector<std::string> Lines;
    };
    for (const Case& c : {
             Case{"a\nb\nc\n", "a\nb\nc\n", 0, {}},
             Case{"a\nB\nc\nd\n", "a\nb\nc\n", 2, {"B", "c"}},
             Case{"a\r\nb\r\n", "a\nb\n", 0, {}},
             Case{"a\nb\nc\nd\n", "a\nb\n", 3, {"c", "d"}},
             Case{"a\n", "a\nb\nc\n", 2, {""}},
             Case{"\n  \n\tx\ny\nz\n", "", 3, {"\tx", "y"}},
             Case{" \n", "", 0, {}},
         }) {
        SCOPED_TRACE(c.Draft);
        const TChangedLines changed = FirstChangedLines(c.Draft, c.Original, 2);
        EXPECT_EQ(changed.FirstLine, c.FirstLine);
        EXPECT_EQ(changed.Lines, c.Lines);
    }
}
