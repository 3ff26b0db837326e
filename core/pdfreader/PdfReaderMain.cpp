// The PDF reader program: reads the PDF file on its standard input and writes, on its standard
// output, "T" and then the text of each page as it is read (see core/PdfText), or "E" and the reason
// the file cannot be opened. The search starts one for every PDF file, so that a file that makes the
// library fail or loop ends this program alone.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "core/pdfreader/PdfReading.h"

namespace {

// Far more than any real PDF file needs, so that a hostile one cannot take the machine's memory.
constexpr rlim_t kMostMemory = rlim_t{4} << 30;

bool WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;  // the search stopped reading
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

// The address checker of a checked build reserves terabytes of address space for itself.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_CHECKED 1
#endif
#endif

int main() {
#ifndef VELMORA_ADDRESS_CHECKED
    const rlimit memory{kMostMemory, kMostMemory};
    setrlimit(RLIMIT_AS, &memory);
#endif
    std::string error;
    velmora::documents::PdfDocument* document = velmora::documents::OpenPdfFile(STDIN_FILENO, &error);
    if (document == nullptr) {
        WriteAll("E" + error);
        return 1;
    }
    if (!WriteAll("T")) {
        return 1;
    }
    const int pages = velmora::documents::PdfPageCount(document);
    std::string text;
    for (int page = 0; page < pages; ++page) {
        text.clear();
        velmora::documents::AppendPdfPage(document, page, &text);
        if (!WriteAll(text)) {
            return 1;
        }
    }
    velmora::documents::ClosePdf(document);
    return 0;
}
