// The reading of a PDF file with poppler, in the PDF reader program alone: a damaged file can make
// the library fail or loop, which must end that program, never the search.
#pragma once

#include <cstddef>
#include <string>

namespace velmora::documents {

struct PdfDocument;

// Opens the PDF file on a descriptor (duplicated: the caller keeps its own) or in memory (which
// must stay until it is closed). Null with the reason in error when it cannot be opened.
PdfDocument* OpenPdfFile(int descriptor, std::string* error);
PdfDocument* OpenPdfBytes(const char* data, std::size_t size, std::string* error);
int PdfPageCount(PdfDocument* document);
// Appends the text of page index (0 = first) in reading order, then the address of every link
// annotation of the page, one per line.
void AppendPdfPage(PdfDocument* document, int index, std::string* text);
void ClosePdf(PdfDocument* document);

}  // namespace velmora::documents
