/*
 * Gets the bash and zsh completion scripts from the command line tool, runs each in its real
 * shell, and compares what it offers with the tool's own --help text and with the format and
 * search type tables of the core. An option, format or search type that the tool knows but a
 * script lacks thus fails here. Results are read back as sets of lines, so neither order nor
 * repeats count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../core/TempDir.h"
#include "RunExtract.h"
#include "core/ReportFormat.h"
#include "core/extraction.h"
#include "core/patterns.h"

namespace velmora {
namespace {

using testing::RunExtract;
using testing::RunResult;
using testing::TempDir;

using Words = std::set<std::string>;

// Only text closed by a line end becomes a word: "a\nb" gives just "a", while a lone "\n" gives
// the empty word.
Words SplitLines(const std::string& text) {
    Words words;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        words.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The script the tool makes for shell, saved in dir.
std::string SavedScript(const TempDir& dir, const std::string& shell) {
    const RunResult run = RunExtract({"--completions", shell});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return dir.Write("completion." + shell, run.out);
}

// What bash offers after the words typed so far (the last one being completed), one word a line.
Words BashReplies(const std::string& script, const std::vector<std::string>& typed) {
    TempDir dir;
    // COMP_WORDS starts with the command itself, so the last typed word sits at index
    // typed.size(): {"--format", ""} makes three words and COMP_CWORD 2.
    std::string words = "velmora-extract";
    for (const std::string& word : typed) {
        // The quotes keep an empty word as an element of the array.
        words += " '" + word + "'";
    }
    // compopt is stubbed because bash's own fails when no completion is in progress.
    const std::string runner = dir.Write("run.sh", "compopt() { :; }\nsource '" + script + "'\nCOMP_WORDS=(" + words +
                                                       ")\nCOMP_CWORD=" + std::to_string(typed.size()) +
                                                       "\n_velmora_extract\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n");
    const std::string output = dir / "replies";
    // Error messages join the replies, so they upset the exact comparisons in the test.
    const int status = std::system(("bash '" + runner + "' > '" + output + "' 2>&1").c_str());
    EXPECT_EQ(status, 0);
    return SplitLines(testing::ReadAll(output));
}

// The long options that --help names.
Words HelpOptions() {
    const std::string help = RunExtract({"--help"}).out;
    Words options;
    // The second group stops at characters such as "=", so "--format=NAME" would give "--format".
    const std::regex option("(^|[ ,])(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it) {
        options.insert((*it)[2]);
    }
    return options;
}

Words FormatNames() {
    Words names;
    for (const ReportFormatInfo& info : ReportFormats()) {
        names.emplace(info.name);
    }
    return names;
}

Words Numbers(int first, int last) {
    Words numbers;
    for (int n = first; n <= last; ++n) {
        numbers.insert(std::to_string(n));
    }
    return numbers;
}

TEST(Completions, BashOffersEveryOptionFormatAndSearchType) {
    TempDir dir;
    const std::string script = SavedScript(dir, "bash");

    const Words options = BashReplies(script, {"--"});
    const Words help = HelpOptions();
    // Without a lower bound, a help text that the pattern no longer fits would let the loop below
    // pass on nothing.
    ASSERT_GE(help.size(), 12u);
    for (const std::string& option : help) {
        EXPECT_TRUE(options.count(option)) << option;
    }
    // As the loop wants each name from --help offered, this also means that --help must not list
    // --completions.
    EXPECT_FALSE(options.count("--completions"));

    EXPECT_EQ(BashReplies(script, {"--format", ""}), FormatNames());
    EXPECT_EQ(BashReplies(script, {"-f", "j"}), Words{"jsonl"});

    // Names holding a blank would be split by bash: those are offered by their numbers.
    Words types = Numbers(0, SearchTypeCount - 1);
    for (const std::string_view text : SearchTypeTexts()) {
        if (text.find(' ') == std::string_view::npos) {
            types.emplace(text);
        }
    }
    EXPECT_EQ(BashReplies(script, {"-t", ""}), types);
    EXPECT_EQ(BashReplies(script, {"--extract-depth", ""}), Numbers(0, MaxExtractDepth));
    // For free text there is nothing to offer: printf given no replies still writes one line end,
    // which is read as the empty word.
    EXPECT_EQ(BashReplies(script, {"--text", ""}), Words{""});
}

// The zsh script is run with a stand-in _arguments that prints each spec it is given, and each spec's
// value list is read as _arguments reads it: words split at blanks that no backslash escapes.
TEST(Completions, ZshSpecsListEveryOptionFormatAndSearchType) {
    if (std::system("command -v zsh > /dev/null") != 0) {
        GTEST_SKIP() << "zsh is not installed";
    }
    TempDir dir;
    const std::string script = SavedScript(dir, "zsh");
    // With -n zsh only parses, so a syntax error shows before the script is run.
    ASSERT_EQ(std::system(("zsh -n '" + script + "'").c_str()), 0);
    const std::string output = dir / "specs";
    const std::string runner =
        dir.Write("run.zsh", "_arguments() { printf '%s\\n' \"$@\"; }\nsource '" + script + "'\n");
    ASSERT_EQ(std::system(("zsh '" + runner + "' > '" + output + "'").c_str()), 0);
    const Words specs = SplitLines(testing::ReadAll(output));

    // The "=[" after the name keeps a longer option that begins alike from being taken for this
    // one.
    const auto valuesOf = [&specs](const std::string& option) {
        for (const std::string& spec : specs) {
            if (spec.find(option + "=[") != std::string::npos) {
                const size_t open = spec.find(":(");
                Words values;
                std::string word;
                for (size_t at = open + 2; at < spec.size() && spec[at] != ')'; ++at) {
                    if (spec[at] == '\\') {
                        word += spec[++at];
                    } else if (spec[at] == ' ') {
                        values.insert(word);
                        word.clear();
                    } else {
                        word += spec[at];
                    }
                }
                // The last word has no blank after it to store it.
                values.insert(word);
                return values;
            }
        }
        ADD_FAILURE() << "no spec for " << option;
        return Words{};
    };
    EXPECT_EQ(valuesOf("--format"), FormatNames());
    // Unlike in the bash test, names holding a blank are expected too, since zsh gets them
    // escaped.
    Words types = Numbers(0, SearchTypeCount - 1);
    for (const std::string_view text : SearchTypeTexts()) {
        types.emplace(text);
    }
    EXPECT_EQ(valuesOf("--type"), types);

    for (const std::string& option : HelpOptions()) {
        // An option without a value is followed directly by "[", one with a value by "=[".
        const bool found = std::any_of(specs.begin(), specs.end(), [&option](const std::string& spec) {
            return spec.find(option + "[") != std::string::npos || spec.find(option + "=[") != std::string::npos;
        });
        EXPECT_TRUE(found) << option;
    }
}

TEST(Completions, UnknownShellIsAUsageError) {
    const RunResult run = RunExtract({"--completions", "fish"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "velmora-extract: unknown shell 'fish' (bash or zsh)\nTry 'velmora-extract --help' for more "
              "information.\n");
}

}  // namespace
}  // namespace velmora
