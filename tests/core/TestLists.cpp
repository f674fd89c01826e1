/*
 * Pins down the behaviour that the GLSL item lists share: exact lookup, byte-order sorting,
 * checked indexes and the binary stream format. The format is a four-byte count followed by the
 * records, and the last tests feed it cut or misleading data to see what a list keeps and where
 * the stream is left.
 */
#include "core/language/uglslLists.h"

#include <gtest/gtest.h>

namespace {

template <class List> std::vector<std::string> Names(const List& list)
{
    std::vector<std::string> names;
    for (const auto& item : list)
        names.push_back(item->Name);
    return names;
}

} // namespace

TEST(Lists, FindIsExactAndReturnsTheFirstMatch)
{
    TglslFunctionList list;
    list.AddNew()->Name = "vec4";
    // The pointer is kept so that the lookup can be checked by identity, since both "abs" items
    // look alike by name.
    TglslFunction* first = list.AddNew();
    first->Name = "abs";
    list.AddNew()->Name = "abs";
    EXPECT_EQ(list.Find("Vec4"), nullptr);
    EXPECT_EQ(list.Find("abs"), first);
    EXPECT_EQ(list.Find(""), nullptr);
}

TEST(Lists, SortIsByteOrderWithCaseAndPrefixFirst)
{
    TglslTypeList list;
    for (const char* name : {"b", "B", "a", "A", "ab", "a_", "a0"})
        list.AddNew()->Name = name;
    list.Sort();
    // The byte after 'a' decides: '0' is 0x30, '_' is 0x5F and 'b' is 0x62, and plain "a" precedes
    // them all as their prefix.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B", "a", "a0", "a_", "ab", "b"}));
}

TEST(Lists, AddDeleteAndIndexChecks)
{
    TglslConstantList list;
    EXPECT_EQ(list.Add(std::make_unique<TglslConstant>()), 0);
    EXPECT_EQ(list.Add(std::make_unique<TglslConstant>()), 1);
    list.Item(1)->Name = "second";
    list.Delete(0);
    ASSERT_EQ(list.Count(), 1);
    // Deleting item 0 moves the later item down, so index 1 is now out of range.
    EXPECT_EQ(list.Item(0)->Name, "second");
    EXPECT_THROW(list.Item(1), EShadeforge);
    EXPECT_THROW(list.Delete(-1), EShadeforge);
}

TEST(Lists, EmptyListWritesOnlyItsCount)
{
    TglslVariableList list;
    TMemoryStream stream;
    list.WriteToStream(stream);
    EXPECT_EQ(stream.Bytes(), std::string(4, '\0'));
}

TEST(Lists, ReadAppendsAndKeepsWhatWasReadBeforeAFailure)
{
    TglslVariableList source;
    source.AddNew()->Name = "one";
    source.AddNew()->Name = "two";
    TMemoryStream stream;
    source.WriteToStream(stream);

    // Count 2, but only the first record complete.
    TglslVariable single;
    TMemoryStream oneRecord;
    single.WriteToStream(oneRecord);
    // Four bytes of count, the size of a record with an empty name, and 3 more for the letters of
    // "one". The cut therefore falls right behind the first record.
    const std::string cut = stream.Bytes().substr(0, 4 + oneRecord.Bytes().size() + 3);
    TMemoryStream partial(cut);
    TglslVariableList target;
    target.AddNew()->Name = "existing";
    EXPECT_THROW(target.ReadFromStream(partial), EEndOfStream);
    // The element whose record broke off was already appended, with what it could read.
    EXPECT_EQ(Names(target), (std::vector<std::string>{"existing", "one", ""}));

    TMemoryStream whole(stream.Bytes());
    TglslVariableList again;
    again.ReadFromStream(whole);
    EXPECT_EQ(Names(again), (std::vector<std::string>{"one", "two"}));
}

TEST(Lists, AbsurdCountInTinyDataFailsFast)
{
    // The count reads as 2147483647 with only 20 bytes behind it. Reading has to stop at the end
    // of the data, with no more than a few items added.
    TMemoryStream stream(std::string("\xFF\xFF\xFF\x7F", 4) + std::string(20, '\0'));
    TglslFunctionList list;
    EXPECT_THROW(list.ReadFromStream(stream), EEndOfStream);
    EXPECT_LE(list.Count(), 3);
}

TEST(Lists, NonPositiveCountReadsNothingMore)
{
    // The count is -2 in little-endian order. The 7 behind it must still be unread, which shows
    // that the list consumed just its count.
    TMemoryStream stream(std::string("\xFE\xFF\xFF\xFF\x07\0\0\0", 8));
    TglslTypeList list;
    list.ReadFromStream(stream);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(ReadInt(stream), 7);
}
