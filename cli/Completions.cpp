/*
 * Builds a bash or zsh completion script as text from the option table, so one row drives both
 * shells. ShownOptions picks the rows; for each, the bash side makes a case branch and a word for
 * the option list, the zsh side one _arguments spec. Both draw fixed value lists from ValueWords,
 * while files, language files, free text and job counts are handled per shell. Words and summaries
 * land inside quoted shell code, so each shell's quoting rules decide how they are escaped or
 * whether they are left out.
 */
#include "cli/Completions.h"

#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "core/PhoneNumbers.h"
#include "core/ReportFormat.h"
#include "core/extraction.h"
#include "core/patterns.h"

namespace velmora::cli {

namespace {

// The options that the completions show, in the order of the help text.
std::vector<const OptionRow*> ShownOptions() {
    std::vector<const OptionRow*> shown;
    for (const OptionRow& row : CommandLineOptions()) {
        // Rows without a summary must not get past this point: ZshSpec makes a string_view of the
        // summary, which a null pointer would break.
        if (row.summary != nullptr) {
            shown.push_back(&row);
        }
    }
    return shown;
}

// The words that may follow an option, or none when its value is free text or a file.
std::vector<std::string> ValueWords(OptionValue value) {
    std::vector<std::string> words;
    switch (value) {
        case OptionValue::SearchType:
            // A search type can be given by number or by text, so both are offered, the numbers
            // from 0 to SearchTypeCount - 1.
            for (int index = 0; index < SearchTypeCount; ++index) {
                words.push_back(std::to_string(index));
            }
            for (const std::string_view text : SearchTypeTexts()) {
                words.emplace_back(text);
            }
            break;
        case OptionValue::Format:
            for (const ReportFormatInfo& info : ReportFormats()) {
                words.emplace_back(info.name);
            }
            break;
        case OptionValue::ExtractDepth:
            // The upper bound is itself a valid depth, hence <= here.
            for (int depth = 0; depth <= MaxExtractDepth; ++depth) {
                words.push_back(std::to_string(depth));
            }
            break;
        case OptionValue::Shell:
            words = {"bash", "zsh"};
            break;
        case OptionValue::Region:
            words = PhoneRegions();
            break;
        // A kind of value that has no case here and none in BashValueCase or ZshAction ends up
        // with an empty word list in both scripts.
        default:
            break;
    }
    return words;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) {
        joined += joined.empty() ? "" : " ";
        joined += word;
    }
    return joined;
}

// The options' forms as the command line takes them: "-t --type".
std::string Forms(const OptionRow& row) {
    // The blank after the letter belongs to the short form, so a row without a letter gives just
    // "--name", with no blank in front.
    std::string forms = row.letter != 0 ? std::string{'-', row.letter, ' '} : std::string();
    return forms + "--" + row.name;
}

// Makes the branch taken when the word before the cursor is this option. An option without a value
// gets no branch, so the script goes on to offer options or files after it.
std::string BashValueCase(const OptionRow& row) {
    std::string reply;
    switch (row.value) {
        case OptionValue::None:
            return {};
        case OptionValue::Text:
            // Returning with no reply keeps the script from offering file names where free text is
            // expected.
            reply = "            return\n";
            break;
        case OptionValue::File:
            reply =
                "            compopt -o filenames\n"
                "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                "            return\n";
            break;
        case OptionValue::LanguageFile:
            // The -X filter drops names that do not end in .lng, which would drop folders too, so
            // compgen -d adds them back for walking down the tree. The shipped files are looked up
            // relative to the folder of the installed command and offered by bare name.
            reply =
                "            compopt -o filenames\n"
                "            local shipped\n"
                "            shipped=$(cd \"$(dirname \"$(command -v velmora-extract)\")/../share/velmora/lang\" "
                "2>/dev/null && compgen -G '*.lng')\n"
                "            COMPREPLY=($(compgen -f -X '!*.lng' -- \"$cur\") $(compgen -d -- \"$cur\") "
                "$(compgen -W \"$shipped\" -- \"$cur\"))\n"
                "            return\n";
            break;
        case OptionValue::Jobs:
            // Offers 1 up to the number of cores, counted when the user completes and not when the
            // script is made; 4 stands in when nproc fails.
            reply =
                "            COMPREPLY=($(compgen -W \"$(seq 1 \"$(nproc 2>/dev/null || echo 4)\")\" -- \"$cur\"))\n"
                "            return\n";
            break;
        default: {
            // bash splits words at blanks, so a name holding one is offered by its number only.
            std::vector<std::string> words;
            for (std::string& word : ValueWords(row.value)) {
                if (word.find(' ') == std::string::npos) {
                    words.push_back(std::move(word));
                }
            }
            reply = "            COMPREPLY=($(compgen -W \"" + Joined(words) +
                    "\" -- \"$cur\"))\n"
                    "            return\n";
        }
    }
    std::string pattern = Forms(row);
    // Turns "-t --type" into the case pattern "-t | --type". The blank at 2 becomes three
    // characters, so the search resumes at 5; resuming any earlier than that would find the blank
    // just put in and never end.
    for (size_t blank = pattern.find(' '); blank != std::string::npos; blank = pattern.find(' ', blank + 3)) {
        pattern.replace(blank, 1, " | ");
    }
    return "        " + pattern + ")\n" + reply + "            ;;\n";
}

std::string BashScript() {
    std::string cases;
    std::vector<std::string> options;
    for (const OptionRow* row : ShownOptions()) {
        cases += BashValueCase(*row);
        options.push_back(Forms(*row));
    }
    // The previous word is tested before the current one, so an option's value is completed as
    // such even when it starts with a dash. What is left is either an option or a path to search.
    return "# bash completion for velmora-extract, made by velmora-extract --completions bash\n"
           "_velmora_extract() {\n"
           "    local cur prev\n"
           "    cur=${COMP_WORDS[COMP_CWORD]}\n"
           "    prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    case $prev in\n" +
           cases +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"" +
           Joined(options) +
           "\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    compopt -o filenames\n"
           "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "}\n"
           "complete -F _velmora_extract velmora-extract\n";
}

// text within the single quotes of a zsh _arguments spec, with a backslash before each of special:
// a single quote closes and reopens the quoting.
std::string ZshQuoted(std::string_view text, std::string_view special) {
    std::string quoted;
    for (const char c : text) {
        // Nothing can be escaped inside single quotes, so it's becomes it'\''s: close, an escaped
        // quote, reopen.
        if (c == '\'') {
            quoted += "'\\''";
            continue;
        }
        if (special.find(c) != std::string_view::npos) {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted;
}

// A word of a value list such as "(a b c)": blanks, colons, parentheses and backslashes are escaped.
std::string ZshWord(std::string_view text) {
    return ZshQuoted(text, " :[]()\\");
}

// Gives the ":message:action" tail of a spec. An empty action, as for text and numbers, shows the
// message but offers no words; an option without a value has no tail at all.
std::string ZshAction(const OptionRow& row) {
    switch (row.value) {
        case OptionValue::None:
            return {};
        case OptionValue::Text:
            return ":text:";
        case OptionValue::File:
            return ":file:_files";
        case OptionValue::LanguageFile:
            return ":language file:_velmora_extract_languages";
        case OptionValue::Jobs:
            return ":number:";
        default: {
            std::string words;
            for (const std::string& word : ValueWords(row.value)) {
                words += words.empty() ? "" : " ";
                words += ZshWord(word);
            }
            return std::string(":") + row.name + ":(" + words + ")";
        }
    }
}

// For -t --type with a value the result is '(-t --type)'{-t+,--type=}'[summary]:type:(words)'. The
// braces stand outside the quotes so that zsh expands them into two specs, and the list in front
// stops either form from being offered once one is used.
std::string ZshSpec(const OptionRow& row) {
    const bool takesValue = row.value != OptionValue::None;
    // A closing bracket in the summary would end the description early, so it is escaped along
    // with the backslash.
    const std::string description = "[" + ZshQuoted(row.summary, "]\\") + "]" + ZshAction(row);
    const std::string longForm = std::string("--") + row.name + (takesValue ? "=" : "");
    // The "(- *)" in front rules out all other options and operands once this one is on the line.
    if (row.standsAlone) {
        return "'(- *)" + longForm + description + "'";
    }
    if (row.letter == 0) {
        return "'" + longForm + description + "'";
    }
    // The "+" lets the value follow the letter in the same word or in the next one; "=" does the
    // like for the long form.
    const std::string shortForm = std::string{'-', row.letter} + (takesValue ? "+" : "");
    return "'(-" + std::string{row.letter} + " --" + row.name + ")'{" + shortForm + "," + longForm + "}'" +
           description + "'";
}

std::string ZshScript() {
    std::string specs;
    for (const OptionRow* row : ShownOptions()) {
        specs += "    " + ZshSpec(*row) + " \\\n";
    }
    // The #compdef tag has to be on the first line, where zsh looks for it. In the helper, :h:h
    // strips the last two parts of the command's path, and (N:t) yields bare names, or nothing
    // when no file matches. Each spec ends in a line continuation, so the operand spec without one
    // must stay last.
    return "#compdef velmora-extract\n"
           "# zsh completion for velmora-extract, made by velmora-extract --completions zsh\n"
           "\n"
           "_velmora_extract_languages() {\n"
           "    local shipped=${commands[velmora-extract]:h:h}/share/velmora/lang\n"
           "    _files -g '*.lng'\n"
           "    [[ -d $shipped ]] && compadd -- $shipped/*.lng(N:t)\n"
           "}\n"
           "\n"
           "_arguments -s \\\n" +
           specs + "    '*:file or folder:_files'\n";
}

}  // namespace

std::string CompletionScript(std::string_view shell) {
    // Any name other than "zsh" yields the bash script; an unknown shell raises no error here.
    return shell == "zsh" ? ZshScript() : BashScript();
}

}  // namespace velmora::cli
