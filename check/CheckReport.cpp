/*
 * Formats one checked link as a JSON object or a CSV record, appending to the caller's string so
 * that one buffer can collect many lines. JSON leaves out an empty final URL or reason, while CSV
 * keeps every column and leaves the value empty.
 */
#include "check/CheckReport.h"

#include "core/JsonLinesReport.h"
#include "core/TextCsvReport.h"

namespace velmora {

void AppendCheckJsonLine(std::string& out, const DistinctLink& link, const LinkResult& result) {
    out += "{\"url\": ";
    AppendJsonText(out, link.url);
    out += ", \"status\": \"";
    out += VerdictName(result.verdict);
    out += "\", \"code\": ";
    out += result.code > 0 ? std::to_string(result.code) : "null";
    if (!result.finalUrl.empty()) {
        out += ", \"final_url\": ";
        AppendJsonText(out, result.finalUrl);
    }
    if (!result.reason.empty()) {
        out += ", \"reason\": ";
        AppendJsonText(out, result.reason);
    }
    out += ", \"occurrences\": " + std::to_string(link.occurrences);
    out += ", \"files\": " + std::to_string(link.files);
    out += ", \"first_file\": ";
    AppendJsonText(out, link.firstFile);
    out += result.cached ? ", \"cached\": true}\n" : ", \"cached\": false}\n";
}

void AppendCheckCsvRecord(std::string& out, const DistinctLink& link, const LinkResult& result) {
    const std::string code = result.code > 0 ? std::to_string(result.code) : std::string();
    const std::string occurrences = std::to_string(link.occurrences);
    const std::string files = std::to_string(link.files);
    // Same order as the columns of CheckCsvHeader. The views point into code, occurrences and
    // files, so those strings must be named locals that outlive the loop.
    const std::string_view fields[] = {
        link.url,      VerdictName(result.verdict), code, result.finalUrl, result.reason, occurrences, files,
        link.firstFile};
    for (size_t index = 0; index < std::size(fields); ++index) {
        // Fields a and b come out as "a";"b".
        out += index == 0 ? "\"" : ";\"";
        AppendCsvValue(out, fields[index]);
        out += '"';
    }
    out += "\r\n";
}

}  // namespace velmora
