// The report of a link check, one line per distinct link in the order of first occurrence: JSON
// Lines (velmora-extract's format "check", and a choice of the Links view's Save) and CSV.
#pragma once

#include <string>
#include <string_view>

#include "check/DistinctLinks.h"
#include "check/LinkVerdict.h"

namespace velmora {

// {"url", "status", "code" (null without an answer), "final_url" (redirected links), "reason"
// (where there is one), "occurrences", "files", "first_file", "cached"} and LF. Texts that are no
// valid UTF-8 are written as {"bytes": "<base64>"}, as the jsonl report does.
void AppendCheckJsonLine(std::string& out, const DistinctLink& link, const LinkResult& result);

// The header line and the records, as the CSV report writes its lines: ";" between values, every
// value of a record quoted with a quote in it doubled, CR LF.
inline constexpr std::string_view CheckCsvHeader = "URL;Status;Code;Final URL;Reason;Occurrences;Files;First file\r\n";
void AppendCheckCsvRecord(std::string& out, const DistinctLink& link, const LinkResult& result);

}  // namespace velmora
