#include "core/PdfText.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/ArchiveLevel.h"
#include "core/DocumentLibrary.h"

namespace velmora {

PdfTextSource::PdfTextSource(int descriptor, std::string name, uint64_t mostBytes)
    : m_name(std::move(name)), m_mostBytes(mostBytes), m_functions(&Documents()) {
    std::string error;
    Opened(m_functions->openPdfFile(descriptor, &error), error);
}

PdfTextSource::PdfTextSource(std::string bytes, std::string name, uint64_t mostBytes)
    : m_bytes(std::move(bytes)), m_name(std::move(name)), m_mostBytes(mostBytes), m_functions(&Documents()) {
    std::string error;
    Opened(m_functions->openPdfBytes(m_bytes.data(), m_bytes.size(), &error), error);
}

PdfTextSource::~PdfTextSource() {
    m_functions->closePdf(m_document);
}

void PdfTextSource::Opened(PdfDocument* document, const std::string& error) {
    if (document == nullptr) {
        throw CannotRead(m_name, error);
    }
    m_document = document;
    m_pages = m_functions->pdfPageCount(m_document);
}

size_t PdfTextSource::Read(char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        if (m_taken == m_page.size()) {
            if (m_nextPage >= m_pages) {
                break;
            }
            m_page.clear();
            m_taken = 0;
            m_functions->appendPdfPage(m_document, m_nextPage++, &m_page);
            m_given += m_page.size();
            if (m_given > m_mostBytes) {
                throw ContainerLimitError(m_name, "Its text is longer than " + std::to_string(m_mostBytes >> 20) +
                                                      " MB, the limit for one file inside a container");
            }
            continue;
        }
        const size_t step = std::min(size - done, m_page.size() - m_taken);
        std::memcpy(buffer + done, m_page.data() + m_taken, step);
        m_taken += step;
        done += step;
    }
    return done;
}

}  // namespace velmora
