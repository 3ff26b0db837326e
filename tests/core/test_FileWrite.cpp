/*
 * Checks that writing a text to a file replaces the file as a whole or leaves it as it was. The
 * tests write into temporary folders, then read the content back and, where leftovers matter, list
 * the folder. Failures are compared as message text through one helper that turns an AppError into
 * a string. Two tests change state of the whole process, the current folder and the file size
 * limit, and put it back before they end.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "fileio/AppError.h"
#include "fileio/FileWrite.h"

namespace velmora {
namespace {

using testing::ReadAll;
using testing::TempDir;

// Catches AppError alone; any other exception passes through, which on a thread of its own would
// end the process.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(WriteFileText, ReplacesTheWholeFile) {
    TempDir dir;
    // The former content is longer than the new one, so a file that was overwritten but not
    // shortened would show its old tail.
    const std::string file = dir.Write("report.txt", std::string(5000, 'o'));
    WriteFileText("new\r\ncontent", file);
    EXPECT_EQ(ReadAll(file), "new\r\ncontent");
    // The length is given because the text holds a NUL, at which a plain C string would end.
    const std::string bytes("a\0b\xff", 4);
    WriteFileText(bytes, file);
    EXPECT_EQ(ReadAll(file), bytes);
    WriteFileText("", file);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    WriteFileText("", dir / "created-empty.txt");
    EXPECT_EQ(std::filesystem::file_size(dir / "created-empty.txt"), 0u);
}

TEST(WriteFileText, FailuresNameTheFullPath) {
    TempDir dir;
    dir.MakeDir("folder");
    // The messages hold the resolved path, so links within the path of the temporary folder must
    // be resolved here too.
    const std::string real = std::filesystem::canonical(dir.Path()).string();
    const std::string saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"missing/./out.txt", "Cannot create file \"" + real + "/missing/out.txt\". No such file or directory"},
        {"folder", "Cannot create file \"" + real + "/folder\". Is a directory"},
        {"", "Cannot create file \"" + real + "\". No such file or directory"},
        // Never opened, so a device or a FIFO cannot block or swallow a report.
        {"/dev/full", "Cannot create file \"/dev/full\". Not a regular file"},
    };
    for (const auto& c : cases) {
        // A failed EXPECT lets the loop go on, so the former current folder is still restored at
        // the end.
        EXPECT_EQ(ErrorOf([&] { WriteFileText("report", c.name); }), c.message) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::filesystem::current_path(saved);
}

// The names in a folder, so that a test can see that no temporary file was left behind.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no particular order; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteFileText, ReplacesTheFileALinkPointsToAndKeepsItsPermissions) {
    TempDir dir;
    const std::string real = dir.Write("real.txt", "old");
    // Sets the mode outright, as the one a new file gets depends on the umask.
    chmod(real.c_str(), 0640);
    std::filesystem::create_symlink("real.txt", dir / "link.txt");
    std::filesystem::create_symlink("link.txt", dir / "link2.txt");
    // The write goes through two links, link2.txt to link.txt to real.txt, and both must still be
    // links afterwards.
    WriteFileText("new", dir / "link2.txt");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link2.txt"));
    EXPECT_EQ(ReadAll(real), "new");
    struct stat info {};
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"link.txt", "link2.txt", "real.txt"}));

    // A dangling link: the file is made where it points.
    std::filesystem::create_symlink("made.txt", dir / "dangling.txt");
    WriteFileText("made", dir / "dangling.txt");
    EXPECT_EQ(ReadAll(dir / "made.txt"), "made");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.txt"));
}

// Opening a FIFO for writing normally waits for a reader, and there is none here, so a write that
// opened it would hang the test. For the link, the message names the link and not the FIFO behind
// it.
TEST(WriteFileText, FifoIsRefusedWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("fifo", dir / "to-fifo");
    for (const std::string& target : {fifo, dir / "to-fifo"}) {
        EXPECT_EQ(ErrorOf([&] { WriteFileText("report", target); }),
                  "Cannot create file \"" + target + "\". Not a regular file");
    }
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"fifo", "to-fifo"}));
}

// A write that fails part-way (here: the file size limit) leaves the former content whole.
TEST(WriteFileText, FailedWriteKeepsTheFormerContentAndLeavesNoFile) {
    TempDir dir;
    const std::string file = dir.Write("report.txt", "former");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process; when it is ignored,
    // the write call fails instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. Of the 5000
    // bytes at most 1000 fit.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = ErrorOf([&] { WriteFileText(std::string(5000, 'x'), file); });
    // Limit and handler are restored before the checks, since they apply to whatever else the
    // process writes, test output included.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(error, "Stream write error");
    EXPECT_EQ(ReadAll(file), "former");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"report.txt"});
}

// Two writers of one file at the same time, many times over: the file always holds one of the two
// reports whole, never the head of one and the tail of the other.
TEST(WriteFileText, ConcurrentWritersLeaveOneWholeReport) {
    TempDir dir;
    const std::string file = dir / "report.txt";
    // Different letters and lengths make a mixture of the two visible, even if it has the length
    // of one of them.
    const std::string first(300000, 'a');
    const std::string second(200000, 'b');
    for (int round = 0; round < 100; ++round) {
        // Each thread fills its own element and both are joined before the reading, so no lock is
        // needed.
        std::string errors[2];
        std::thread one([&] { errors[0] = ErrorOf([&] { WriteFileText(first, file); }); });
        std::thread two([&] { errors[1] = ErrorOf([&] { WriteFileText(second, file); }); });
        one.join();
        two.join();
        // Neither writer may fail because of the other; the one that finishes last simply wins.
        ASSERT_EQ(errors[0], "(no error)");
        ASSERT_EQ(errors[1], "(no error)");
        const std::string content = ReadAll(file);
        ASSERT_TRUE(content == first || content == second) << "round " << round << ": " << content.size() << " bytes";
    }
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"report.txt"});
}

}  // namespace
}  // namespace velmora
