#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/MatchList.h"

namespace velmora {
namespace {

// The offset a test gives the match at index of the whole list: high bits too, so that a lost
// high word shows.
uint64_t OffsetOf(size_t index) {
    return (uint64_t{index} << 32) + index;
}

// firstIndex: the index in the whole list of the first of texts.
MatchList ListOf(const std::vector<std::string>& texts, size_t firstIndex = 0) {
    MatchList list;
    for (const std::string& text : texts) {
        list.Append(text, OffsetOf(firstIndex++));
    }
    return list;
}

// Lists joined from parts read back as the one list of all their matches, by iteration and by
// position, whichever parts are empty, and compare equal to a list built in one go.
TEST(MatchList, JoinedPartsReadAsOneList) {
    const std::vector<std::vector<std::vector<std::string>>> cases = {
        {{"a", "bb"}, {"ccc"}, {"", "d"}}, {{}, {"x"}, {}, {"y", "z"}}, {{}, {}}, {{"only"}}, {{"first"}, {}, {}},
    };
    for (const auto& parts : cases) {
        std::vector<std::string> all;
        MatchList joined;
        for (const auto& part : parts) {
            MatchList piece = ListOf(part, all.size());
            all.insert(all.end(), part.begin(), part.end());
            joined.Append(std::move(piece));
            EXPECT_TRUE(piece.Empty());
        }
        // A match appended after the join goes to the end.
        joined.Append("tail", OffsetOf(all.size()));
        all.push_back("tail");

        const MatchList whole = ListOf(all);
        EXPECT_TRUE(joined == whole);
        EXPECT_EQ(std::vector<std::string>(joined.begin(), joined.end()), all);
        ASSERT_EQ(joined.Size(), all.size());
        size_t bytes = 0;
        for (size_t index = 0; index < all.size(); ++index) {
            EXPECT_EQ(joined[index], all[index]) << index;
            EXPECT_EQ(joined.Offset(index), OffsetOf(index)) << index;
            const MatchList::Placed placed = joined.PlacedAt(index);
            EXPECT_EQ(placed.text, all[index]) << index;
            EXPECT_EQ(placed.offset, OffsetOf(index)) << index;
            bytes += all[index].size();
        }
        EXPECT_EQ(joined.TotalBytes(), bytes);
        // Every range, whichever segments it begins, ends or passes in.
        for (size_t first = 0; first <= all.size(); ++first) {
            for (size_t last = first; last <= all.size(); ++last) {
                std::vector<std::pair<std::string, uint64_t>> visited;
                joined.ForEachPlacedIn(first, last, [&visited](std::string_view text, uint64_t offset) {
                    visited.emplace_back(std::string(text), offset);
                });
                ASSERT_EQ(visited.size(), last - first) << first << " to " << last;
                for (size_t index = first; index < last; ++index) {
                    EXPECT_EQ(visited[index - first], std::make_pair(all[index], OffsetOf(index))) << index;
                }
            }
        }
    }
    EXPECT_FALSE(ListOf({"a", "b"}) == ListOf({"ab"}));
    EXPECT_FALSE(ListOf({"a"}) == ListOf({"a", ""}));
}

// Millions of short matches and long ones cross the size from which the blocks are mapped.
TEST(MatchList, LargeListsKeepEveryMatch) {
    MatchList list;
    const std::string longText(3 << 20, 'x');
    for (int i = 0; i < 300000; ++i) {
        list.Append(std::to_string(i));
        if (i % 100000 == 0) {
            list.Append(longText);
        }
    }
    MatchList copy = list;
    ASSERT_EQ(copy.Size(), 300003u);
    EXPECT_EQ(copy[0], "0");
    EXPECT_EQ(copy[1], longText);
    EXPECT_EQ(copy[300002], "299999");
    EXPECT_TRUE(copy == list);
}

// What a list costs to keep counts its room as the memory holds it: a short list about its bytes, a
// long one in whole huge pages, so that a budget of finished rows is a budget of memory.
TEST(MatchList, FootprintCountsTheMemoryTaken) {
    constexpr size_t kHugePage = size_t{2} << 20;
    const struct {
        int matches;
        size_t least;
        size_t most;
    } cases[] = {
        {0, 0, 0},
        {10, 10 * 9, 4096},
        {300000, 300000 * 9, 3 * 4 * kHugePage},
    };
    for (const auto& test : cases) {
        MatchList list;
        for (int i = 0; i < test.matches; ++i) {
            list.Append("a match", static_cast<uint64_t>(i));
        }
        SCOPED_TRACE(test.matches);
        EXPECT_GE(list.Footprint(), list.HeldBytes());
        EXPECT_GE(list.Footprint(), test.least);
        EXPECT_LE(list.Footprint(), test.most);
        if (list.HeldBytes() >= kHugePage) {
            EXPECT_EQ(list.Footprint() % kHugePage, 0u);
        }
    }
}

}  // namespace
}  // namespace velmora
