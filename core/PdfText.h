// A PDF file searched as its text: page by page in reading order, each page followed by the
// address of every link annotation on it, one per line. The text comes from the PDF reader program
// (core/pdfreader), started for each file, so that a file that makes poppler fail or loop costs
// that file's row, never the search.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fileio/ByteSource.h"
#include "fileio/FileDescriptor.h"

namespace velmora {

class PdfTextSource final : public ByteSource {
public:
    // The PDF file open on descriptor (which the reader program gets a copy of), or held in bytes;
    // name is the file's for messages. The text of all pages together may not pass mostBytes.
    // Throws AppError naming the file when it cannot be opened: damaged, or encrypted with a
    // password, or when the reader program cannot be started.
    PdfTextSource(int descriptor, std::string name, uint64_t mostBytes);
    PdfTextSource(const std::string& bytes, std::string name, uint64_t mostBytes);
    ~PdfTextSource() override;
    PdfTextSource(const PdfTextSource&) = delete;
    PdfTextSource& operator=(const PdfTextSource&) = delete;

    // Throws AppError naming the file when the reader program fails on it, or gives nothing for
    // longer than a page may take.
    size_t Read(char* buffer, size_t size) override;
    std::string Name() const override { return m_name; }

private:
    void Start(int descriptor);
    // Reads what the program gives, 0 at its end; raises how it ended when that was a failure.
    size_t ReadSome(char* buffer, size_t size);
    void Finish();
    void Stop() noexcept;

    std::string m_name;
    uint64_t m_mostBytes;
    pid_t m_reader = -1;
    FileDescriptor m_output;
    uint64_t m_given = 0;
    bool m_ended = false;
};

}  // namespace velmora
