#include <gtest/gtest.h>

#include <string>

#include "RunExtract.h"

namespace velmora {
namespace {

using testing::RunExtract;
using testing::TempDir;

// A link of 10 MB between ordinary ones, in a file whose lines are longer than a read block: every
// link comes out whole and in order, in each output format's way, the long one included.
TEST(LongLinks, TenMegabyteLinkAmongShortOnes) {
    std::string longLink = "http://";
    for (int i = 0; i < 5'000'000; ++i) {
        longLink += "a/";
    }
    const std::string content = "see http://a.example/one and " + longLink + " then http://b.example/two\n" +
                                std::string(3'000'000, 'x') + " HTTP://C.example/three";
    TempDir dir;
    const std::string file = dir.Write("long.txt", content);
    const std::string expected =
        "http://a.example/one\n" + longLink + "\nhttp://b.example/two\nHTTP://C.example/three\n";
    for (const char* jobs : {"1", "2"}) {
        const testing::RunResult run = RunExtract({"-f", "matches", "-j", jobs, file, file});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out == expected + expected) << "output of " << run.out.size() << " bytes";  // no dump of 20 MB
        EXPECT_EQ(run.err, "");
    }
    const std::string saved = dir / "saved.txt";
    const testing::RunResult toFile = RunExtract({"-f", "matches", "-o", saved, file});
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_TRUE(testing::ReadAll(saved) == expected);
}

}  // namespace
}  // namespace velmora
