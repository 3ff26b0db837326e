#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ArchiveFixtures.h"
#include "PlaceReference.h"
#include "TempDir.h"
#include "core/LineEndIndex.h"
#include "core/PackedNumbers.h"
#include "core/PackedPlaces.h"
#include "core/containers.h"
#include "core/extraction.h"
#include "core/patterns.h"

namespace velmora {
namespace {

using testing::Kind;
using testing::MakeContainer;
using testing::Offsets;
using testing::RecordedPlaces;
using testing::ReferencePlaces;
using testing::TempDir;
using testing::WithoutContext;

TEST(PackedNumbers, KeepsEveryNumberBeyond32Bits) {
    const uint64_t four = uint64_t{1} << 32;
    const std::vector<std::vector<uint64_t>> cases = {
        {},
        {0, 1, 4294967295u},
        {four - 1, four, four + 1, 3 * four + 7, 3 * four + 8},  // growing across several runs
        {5 * four, 2, four, 0, four, 17 * four + 3},             // in no order at all
        {four, four, four},
    };
    for (const auto& numbers : cases) {
        PackedNumbers packed;
        for (const uint64_t number : numbers) {
            packed.Append(number);
        }
        ASSERT_EQ(packed.Size(), numbers.size());
        for (size_t first = 0; first < numbers.size(); ++first) {
            PackedNumbers::Reader reader(packed, first);
            for (size_t index = first; index < numbers.size(); ++index) {
                EXPECT_EQ(packed[index], numbers[index]) << index;
                EXPECT_EQ(reader.Next(), numbers[index]) << "from " << first << " at " << index;
            }
        }
    }
}

// Places that fit a word and places kept whole (a long step of lines, a column beyond 20 bits, lines
// far beyond 32 bits), across checkpoints, read back in order and one by one.
TEST(PackedPlaces, KeepsEveryPlace) {
    std::vector<LinePlace> places;
    uint64_t line = 1;
    uint64_t column = 1;
    std::mt19937 random(7);
    const auto between = [&](uint64_t low, uint64_t high) {
        return std::uniform_int_distribution<uint64_t>(low, high)(random);
    };
    for (int i = 0; i < 5000; ++i) {
        switch (between(0, 11)) {
            case 0:
                line += 2047 + between(0, 2);  // around the longest step
                column = between(1, 300);
                break;
            case 1:
                line += uint64_t{1} << 33;
                column = between(1, 300);
                break;
            case 2:  // on and on along a line of megabytes, around the longest column step
                column += i % 5 == 0 ? (uint64_t{1} << 31) - 2 + between(0, 2) : between(1, 3000000);
                break;
            default:
                line += between(0, 3);
                column = i % 97 == 0 ? (uint64_t{1} << 20) - 1 + between(0, 2) : between(1, 300);
        }
        places.push_back({line, column});
    }
    PackedPlaces packed;
    for (const LinePlace& place : places) {
        packed.Append(place);
    }
    ASSERT_EQ(packed.Size(), places.size());
    PackedPlaces::Reader reader(packed);
    for (size_t index = 0; index < places.size(); ++index) {
        ASSERT_EQ(reader.Next(), places[index]) << index;
        ASSERT_EQ(packed[index], places[index]) << index;
    }
    // A reader may start anywhere: at a checkpoint, just before or after one, at the end.
    for (const size_t first : {size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{3333}, places.size() - 1}) {
        PackedPlaces::Reader from(packed, first);
        for (size_t index = first; index < std::min(first + 1500, places.size()); ++index) {
            ASSERT_EQ(from.Next(), places[index]) << first << " " << index;
        }
    }
    EXPECT_LT(packed.HeldBytes(), places.size() * 4 + places.size() / 4 * sizeof(LinePlace));
}

// The matches of one long line, dense with numbers, stay at 4 bytes each however far along it they are.
TEST(PackedPlaces, KeepsALongLineInFourBytesAMatch) {
    PackedPlaces packed;
    for (uint64_t column = 1; column < 40000000; column += 17) {
        packed.Append({3, column});
    }
    EXPECT_LT(packed.HeldBytes(), packed.Size() * 4 + packed.Size() / 16);
    EXPECT_EQ(packed[packed.Size() - 1], (LinePlace{3, 1 + (packed.Size() - 1) * 17}));
}

// Counted 16 bytes at a time: every length around the steps of the count (the whole vectors, the
// overlapping last one, the sums every 255 vectors), and line ends at every place of a lane, agree
// with a byte-by-byte count, and so does the last line end found.
TEST(FindLineEnds, AgreesWithLookingAtEachByte) {
    std::mt19937 random(24);
    std::string text(9000, 'x');
    for (char& c : text) {
        c = "\n\nab\0\r\xff"[std::uniform_int_distribution<int>(0, 6)(random)];
    }
    text.replace(100, 5000, 5000, '\n');  // more than 255 in one lane
    text.replace(6000, 40, 40, 'x');      // a stretch without any
    for (size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 39, 4079, 4080, 4081, 4096, 8191, 9000}) {
        for (size_t from : {0, 1, 7, 5999, 6001, 6010}) {
            const size_t end = std::min(from + length, text.size());
            const FoundLineEnds found = FindLineEnds(text.data() + from, text.data() + end);
            EXPECT_EQ(found.count, static_cast<size_t>(std::count(text.begin() + from, text.begin() + end, '\n')))
                << from << "+" << length;
            const size_t last = std::string_view(text.data() + from, end - from).rfind('\n');
            EXPECT_EQ(found.last, last == std::string_view::npos ? nullptr : text.data() + from + last)
                << from << "+" << length;
        }
    }
}

// size bytes of 'x' with about one in oneIn a line end, placed at random from seed.
std::string ScatteredLineEnds(size_t size, int oneIn, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(size, 'x');
    for (char& c : text) {
        c = std::uniform_int_distribution<int>(1, oneIn)(random) == 1 ? '\n' : 'x';
    }
    return text;
}

// The index a reader builds agrees with the bytes: the count before every place and the last line
// end of ranges that begin and end inside a word, on its edges, or span words without any.
TEST(LineEndIndex, AgreesWithLookingAtEachByte) {
    if (!LineEndIndex::Usable()) {
        GTEST_SKIP() << "no index on this processor";
    }
    std::string text = ScatteredLineEnds(1000, 10, 64);
    text.replace(300, 200, 200, 'y');  // words without any line end
    for (const size_t size : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, text.size()}) {
        LineEndIndex index;
        index.Build(text.data(), size);
        ASSERT_EQ(index.Size(), size);
        for (size_t at = 0; at <= size; ++at) {
            ASSERT_EQ(index.CountBefore(at), static_cast<uint64_t>(std::count(text.begin(), text.begin() + at, '\n')))
                << size << " at " << at;
        }
        for (size_t from = 0; from <= size; from += 7) {
            for (size_t to = from; to <= size; to += 5) {
                const size_t last = std::string_view(text.data() + from, to - from).rfind('\n');
                ASSERT_EQ(index.LastIn(from, to), last == std::string_view::npos ? to : from + last)
                    << size << ": " << from << " to " << to;
            }
        }
    }
}

// Placing a block's matches in one pass over its line-end bits agrees with placing each on its own:
// matches on the edges of the 64-byte words, blocks that end inside a word, words without a line
// end, a line that began in the block before, and the count the next block starts from.
TEST(LineWalker, PlacingABlockAtOnceAgreesWithEachPlace) {
    if (!LineEndIndex::Usable()) {
        GTEST_SKIP() << "no bit count on this processor";
    }
    std::string text = ScatteredLineEnds(3000, 6, 7);
    text.replace(700, 400, 400, 'y');  // words without any line end
    text[63] = text[64] = text[127] = '\n';
    for (const size_t first : {size_t{0}, size_t{1}, size_t{701}}) {
        for (const size_t size :
             {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{128}, size_t{1999}}) {
            const std::string_view block = std::string_view(text).substr(first, size);
            std::vector<uint64_t> offsets;
            for (size_t at = 0; at < size; at += 1 + at % 9) {
                offsets.push_back(first + at);
            }
            for (const size_t edge : {size_t{63}, size_t{64}, size_t{127}, size_t{128}}) {
                if (edge < size && std::find(offsets.begin(), offsets.end(), first + edge) == offsets.end()) {
                    offsets.push_back(first + edge);
                }
            }
            std::sort(offsets.begin(), offsets.end());
            // The text before the block is counted first, as the block before would have been.
            LineWalker each;
            LineWalker atOnce;
            each.FinishBlock(std::string_view(text).substr(0, first), 0);
            atOnce.FinishBlock(std::string_view(text).substr(0, first), 0);
            PackedPlaces expected;
            for (const uint64_t offset : offsets) {
                expected.Append(each.Place(block, first, offset));
            }
            each.FinishBlock(block, first);
            PackedPlaces placed;
            atOnce.PlaceAll(block, first, offsets, placed);
            SCOPED_TRACE(std::to_string(first) + "+" + std::to_string(size));
            ASSERT_EQ(placed.Size(), expected.Size());
            for (size_t index = 0; index < expected.Size(); ++index) {
                ASSERT_EQ(placed[index], expected[index]) << "offset " << offsets[index];
            }
            EXPECT_EQ(atOnce.LineEnds(), each.LineEnds());
            EXPECT_EQ(atOnce.LineStart(), each.LineStart());
            EXPECT_EQ(atOnce.At(), each.At());
        }
    }
}

// A row as the command line's positions need it: searched, with the places of its matches.
ResultRow SearchedRow(const std::string& caption, const std::string& pattern, int depth,
                      std::shared_ptr<const MemberPlace> member = nullptr) {
    ResultRow row = NewResultRow(caption, pattern);
    row.extractDepth = depth;
    row.member = std::move(member);
    row.detail = MatchDetail::PlacesAndContext;
    SearchPendingRow(row);
    return row;
}

// The offset, line, column and context of each match agree with a byte-level reference on the text
// searched: for a member of a zip or a UTF-16 file at depth 1 that is the text as decoded.
TEST(MatchPlaces, AgreeWithTheTextSearched) {
    BuildLinkPatterns();
    const std::string http = PatternForSearchType(3, "");
    const std::string longLine = std::string(200, 'w') + " http://mid.example/ " + std::string(200, 'v') + "\n";
    const struct {
        const char* name;
        std::string text;
        std::string pattern;
    } cases[] = {
        {"line ends CR LF", "a\r\nhttp://x.example/\r\n  http://y.example/ http://z\r\n\r\nhttp://w", http},
        {"zero bytes", std::string("\0\0http://a\0\nx http://b\0http://c", 31), http},
        {"a match at offset 0", "http://first\nhttp://second\n", http},
        {"no line end at all", "http://a http://b", http},
        {"context cut at 80 bytes", longLine + longLine, http},
        {"context at the ends of a line", "\nhttp://x\n\nhttp://y\n", http},
        {"custom text across a line end", "xx a\nb yy a\nb\na\nb", PatternForSearchType(12, "a\nb")},
        {"phone numbers", "tel 12 34\n56-78 9\n0 1", PatternForSearchType(9, "")},
    };
    TempDir dir;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = dir.Write("plain.txt", test.text);
        const ResultRow row = SearchedRow(path, test.pattern, 0);
        ASSERT_TRUE(row.matches && row.places);
        ASSERT_GT(row.matches->Size(), 0u);
        EXPECT_EQ(RecordedPlaces(*row.places), ReferencePlaces(test.text, *row.matches));

        // The same text inside a zip, and as UTF-16, at depth 1: places in the decoded text.
        const std::string zip =
            dir.Write("a.zip", MakeContainer(Kind::Zip, {{"first.txt", "x"}, {"m.txt", test.text}}));
        std::vector<ContainerRow> members;
        ListContainerRows(zip, 1, [&members](ContainerRow found) { members.push_back(std::move(found)); });
        ASSERT_EQ(members.size(), 2u);
        const ResultRow member = SearchedRow(members[1].caption, test.pattern, 1, members[1].member);
        EXPECT_EQ(Offsets(*member.matches), Offsets(*row.matches));
        EXPECT_EQ(RecordedPlaces(*member.places), ReferencePlaces(test.text, *row.matches));
    }
    // UTF-16: the byte-order mark is no part of the text, and a character takes its UTF-8 bytes.
    const std::string utf8 = "\xc3\xa9t\xc3\xa9\r\nhttp://caf\xc3\xa9.example/ \xe2\x82\xac http://b\n";
    const std::u16string units = u"\u00e9t\u00e9\r\nhttp://caf\u00e9.example/ \u20ac http://b\n";
    for (const bool littleEndian : {true, false}) {
        std::string utf16 = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (const char16_t unit : units) {
            const char low = static_cast<char>(unit & 0xff);
            const char high = static_cast<char>(unit >> 8);
            utf16 += littleEndian ? std::string{low, high} : std::string{high, low};
        }
        const std::string path = dir.Write("utf16.txt", utf16);
        const ResultRow row = SearchedRow(path, http, 1);
        ASSERT_EQ(row.matches->Size(), 2u);
        EXPECT_EQ(Offsets(*row.matches), (std::vector<uint64_t>{7, 33}));
        EXPECT_EQ(RecordedPlaces(*row.places), ReferencePlaces(utf8, *row.matches));
    }
}

// Without context only lines and columns are kept; the window's rows ask for nothing at all.
TEST(MatchPlaces, DetailDecidesWhatIsKept) {
    BuildLinkPatterns();
    const std::string text = "x\nhttp://a http://b\n";
    TempDir dir;
    const std::string path = dir.Write("t.txt", text);
    ResultRow row = NewResultRow(path, PatternForSearchType(3, ""));
    SearchPendingRow(row);
    EXPECT_FALSE(row.places.has_value());
    EXPECT_EQ(Offsets(*row.matches), (std::vector<uint64_t>{2, 11}));

    row = NewResultRow(path, PatternForSearchType(3, ""));
    row.detail = MatchDetail::Places;
    SearchPendingRow(row);
    ASSERT_TRUE(row.places.has_value());
    EXPECT_EQ(RecordedPlaces(*row.places), WithoutContext(ReferencePlaces(text, *row.matches)));
}

}  // namespace
}  // namespace velmora
