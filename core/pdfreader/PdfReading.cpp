// Over poppler's GLib interface: the C++ one gives a page's text but not its link annotations.
#include "core/pdfreader/PdfReading.h"

#include <poppler.h>
#include <unistd.h>

namespace velmora::documents {

// Reads a PDF through poppler: either opener gives a heap-allocated handle around poppler's
// document, the page functions work on that handle, and closing drops poppler's reference and
// frees the handle. Both openers end in one helper, which turns a failure into null and a reason.
// The page functions do not check the handle for null, so a caller must test what it opened first.
struct PdfDocument {
    PopplerDocument* document = nullptr;
};

namespace {

// Takes over the error and frees it, so the caller must not touch it afterwards. A null error
// still gives a reason.
std::string OpenFailure(GError* error) {
    std::string reason = "It is damaged";
    if (error != nullptr) {
        if (error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED) {
            reason = "It is encrypted and needs a password";
        } else if (error->message != nullptr && *error->message != '\0') {
            reason = std::string("It is damaged: ") + error->message;
        }
        g_error_free(error);
    }
    return reason;
}

PdfDocument* Wrap(PopplerDocument* opened, GError* failure, std::string* error) {
    if (opened == nullptr) {
        *error = OpenFailure(failure);
        return nullptr;
    }
    return new PdfDocument{opened};
}

}  // namespace

PdfDocument* OpenPdfFile(int descriptor, std::string* error) {
    const int own = dup(descriptor);
    if (own < 0) {
        *error = "It cannot be opened again";
        return nullptr;
    }
    GError* failure = nullptr;
    // Takes the descriptor, also when it fails.
    PopplerDocument* opened = poppler_document_new_from_fd(own, nullptr, &failure);
    return Wrap(opened, failure, error);
}

PdfDocument* OpenPdfBytes(const char* data, std::size_t size, std::string* error) {
    // This wraps the caller's bytes without copying them, and never frees them.
    GBytes* bytes = g_bytes_new_static(data, size);
    GError* failure = nullptr;
    PopplerDocument* opened = poppler_document_new_from_bytes(bytes, nullptr, &failure);
    g_bytes_unref(bytes);
    return Wrap(opened, failure, error);
}

int PdfPageCount(PdfDocument* document) {
    return poppler_document_get_n_pages(document->document);
}

void AppendPdfPage(PdfDocument* document, int index, std::string* text) {
    PopplerPage* page = poppler_document_get_page(document->document, index);
    if (page == nullptr) {
        return;
    }
    if (gchar* pageText = poppler_page_get_text(page); pageText != nullptr) {
        text->append(pageText);
        g_free(pageText);
    }
    // Keeps the page's text apart from the first link and the next page: "abc" becomes "abc" and a
    // line break, while an empty text stays empty.
    if (!text->empty() && text->back() != '\n') {
        text->push_back('\n');
    }
    GList* links = poppler_page_get_link_mapping(page);
    for (GList* item = links; item != nullptr; item = item->next) {
        const auto* mapping = static_cast<const PopplerLinkMapping*>(item->data);
        const PopplerAction* action = mapping->action;
        if (action != nullptr && action->type == POPPLER_ACTION_URI && action->uri.uri != nullptr) {
            text->append(action->uri.uri);
            text->push_back('\n');
        }
    }
    // Frees the mappings with their actions, so it must follow the loop, which copies each address
    // into text.
    poppler_page_free_link_mapping(links);
    g_object_unref(page);
}

void ClosePdf(PdfDocument* document) {
    if (document != nullptr) {
        g_object_unref(document->document);
        delete document;
    }
}

}  // namespace velmora::documents
