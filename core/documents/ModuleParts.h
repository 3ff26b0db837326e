// The functions of the document module, one file per library.
#pragma once

#include <cstddef>
#include <string>

#include "core/DocumentFunctions.h"

namespace velmora::documents {

PdfDocument* OpenPdfFile(int descriptor, std::string* error);
PdfDocument* OpenPdfBytes(const char* data, std::size_t size, std::string* error);
int PdfPageCount(PdfDocument* document);
void AppendPdfPage(PdfDocument* document, int index, std::string* text);
void ClosePdf(PdfDocument* document);

bool ReadMessage(const char* data, std::size_t size, MessageSink* sink, std::string* error);

}  // namespace velmora::documents
