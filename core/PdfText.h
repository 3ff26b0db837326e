// A PDF file searched as its text: page by page in reading order, each page followed by the
// address of every link annotation on it, one per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/DocumentFunctions.h"
#include "fileio/ByteSource.h"

namespace velmora {

class PdfTextSource final : public ByteSource {
public:
    // The PDF file open on descriptor, or held in bytes; name is the file's for messages. The
    // text of all pages together may not pass mostBytes. Throws AppError naming the file when it
    // cannot be opened: damaged, or encrypted with a password.
    PdfTextSource(int descriptor, std::string name, uint64_t mostBytes);
    PdfTextSource(std::string bytes, std::string name, uint64_t mostBytes);
    ~PdfTextSource() override;
    PdfTextSource(const PdfTextSource&) = delete;
    PdfTextSource& operator=(const PdfTextSource&) = delete;

    size_t Read(char* buffer, size_t size) override;
    std::string Name() const override { return m_name; }

private:
    void Opened(PdfDocument* document, const std::string& error);

    std::string m_bytes;  // the file, when it is read from memory
    std::string m_name;
    uint64_t m_mostBytes;
    const DocumentFunctions* m_functions = nullptr;
    PdfDocument* m_document = nullptr;
    int m_pages = 0;
    int m_nextPage = 0;
    std::string m_page;  // the text of the page being read
    size_t m_taken = 0;  // of m_page
    uint64_t m_given = 0;
};

}  // namespace velmora
