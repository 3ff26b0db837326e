#include "core/DocumentRows.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/MailMessage.h"
#include "core/Mailbox.h"
#include "core/PdfText.h"
#include "core/WebArchive.h"
#include "fileio/AppError.h"
#include "fileio/Paths.h"

namespace velmora {

namespace {

std::string Megabytes(uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

ContainerLimitError TooLong(const std::string& name, const ContainerLimits& limits) {
    return ContainerLimitError(
        name, "It is longer than " + Megabytes(limits.memberBytes) + ", the limit for one file inside a container");
}

// Every byte of source, but no more than the limit for one member.
std::string ReadWithin(ByteSource& source, const ContainerLimits& limits) {
    std::string bytes;
    LineReader reader(source);
    reader.Take(limits.memberBytes + 1, &bytes);
    if (bytes.size() > limits.memberBytes) {
        throw TooLong(source.Name(), limits);
    }
    return bytes;
}

std::shared_ptr<const MemberPlace> DocumentPlace(const std::string& path, std::vector<MemberStep> steps,
                                                 std::string failure = {}) {
    auto place = std::make_shared<MemberPlace>();
    place->archive = path;
    place->steps = std::move(steps);
    place->failure = std::move(failure);
    place->inDocument = true;
    return place;
}

// Bytes in memory as the input of a level that decompresses them.
class MemoryInput final : public Input {
public:
    explicit MemoryInput(std::string_view bytes) : m_bytes(bytes) {}
    ssize_t Read(const void** block) override {
        const size_t step = std::min(m_bytes.size(), ArchiveInputBlock);
        *block = m_bytes.data();
        m_bytes.remove_prefix(step);
        m_consumed += step;
        return static_cast<ssize_t>(step);
    }

private:
    std::string_view m_bytes;
};

// What the listing of a document's rows needs at every step.
struct DocumentListing {
    const std::string& path;
    const ContainerLimits& limits;
    const std::function<void(ContainerRow)>& addRow;
    int extractDepth;
};

// Lists the files of an attachment that is an archive as rows of their own, at the steps of the
// attachment; 0 when it is no archive with files.
size_t ListAttachedArchive(const DocumentListing& listing, std::string_view bytes, const std::string& caption,
                           const std::vector<MemberStep>& steps) {
    Budget budget{listing.limits};
    Level level(std::make_unique<MemoryInput>(bytes), FullPath(caption), budget, false, listing.extractDepth - 1);
    size_t added = 0;
    try {
        if (level.Open() != Level::Kind::Archive) {
            return 0;
        }
        for (bool more = level.AtEntry(); more; more = level.Next()) {
            if (level.IsRegularFile()) {
                std::vector<MemberStep> inner = steps;
                inner.push_back({level.Index(), level.EntryName()});
                listing.addRow(
                    {caption + MemberSeparator + level.EntryName(), DocumentPlace(listing.path, std::move(inner))});
                ++added;
            }
        }
    } catch (const AppError& error) {
        if (added > 0) {
            // The rest cannot be listed: one row stands for it, as for an archive on disk.
            std::vector<MemberStep> inner = steps;
            inner.push_back({level.Index() + 1, ""});
            listing.addRow({caption, DocumentPlace(listing.path, std::move(inner), error.what())});
            ++added;
        }
    }
    return added;
}

// Lists the attachments of a message whose own row is caption, at the steps before; an attachment
// that is an archive gives its files while depth remains.
void ListAttachments(const DocumentListing& listing, const std::string& message, const std::string& caption,
                     const std::vector<MemberStep>& before) {
    ReadMailMessage(message, caption, nullptr, [&](size_t index, const std::string& name, std::string_view bytes) {
        std::vector<MemberStep> steps = before;
        steps.push_back({index, name});
        const std::string attached = caption + MemberSeparator + name;
        if (listing.extractDepth < 2 || ListAttachedArchive(listing, bytes, attached, steps) == 0) {
            listing.addRow({attached, DocumentPlace(listing.path, std::move(steps))});
        }
        return true;
    });
}

// Lists the messages of a mailbox; returns how many rows it gave, counting the next index in next.
size_t ListMailbox(ByteSource& data, const DocumentListing& listing, size_t& next) {
    const std::string& path = listing.path;
    const ContainerLimits& limits = listing.limits;
    const std::function<void(ContainerRow)>& addRow = listing.addRow;
    MailboxReader mailbox(data, limits.memberBytes);
    std::string message;
    bool tooLong = false;
    size_t rows = 0;
    for (; mailbox.Next(message, true, tooLong); ++next) {
        const std::string number = std::to_string(next + 1);
        const std::string caption = path + MemberSeparator + number;
        if (tooLong) {
            addRow({caption, DocumentPlace(path, {{next, number}}, TooLong(FullPath(caption), limits).what())});
            ++rows;
            continue;
        }
        addRow({caption, DocumentPlace(path, {{next, number}})});
        ++rows;
        try {
            ListAttachments(listing, message, caption, {{next, number}});
        } catch (const AppError&) {
            // The message's own row meets the failure when it is searched.
        }
    }
    return rows;
}

size_t ListWebArchive(ByteSource& data, const std::string& path, const ContainerLimits& limits,
                      const std::function<void(ContainerRow)>& addRow, size_t& next) {
    WarcReader archive(data, FullPath(path), limits.memberBytes);
    WarcRecord record;
    size_t rows = 0;
    for (; archive.Next(record, false); ++next) {
        if (IsSearchedRecord(record)) {
            const std::string name = record.targetUri.empty() ? "record-" + std::to_string(next + 1) : record.targetUri;
            addRow({path + MemberSeparator + name, DocumentPlace(path, {{next, name}})});
            ++rows;
        }
    }
    return rows;
}

}  // namespace

bool ListDocumentRows(ByteSource& data, const std::string& path, int extractDepth, const ContainerLimits& limits,
                      const std::function<void(ContainerRow)>& addRow) {
    const DocumentListing listing{path, limits, addRow, extractDepth};
    size_t rows = 0;
    size_t next = 0;
    std::string failure;
    try {
        HeadSource head(data, DocumentHeadBytes);
        switch (RecogniseDocument(head.Head())) {
            case DocumentKind::Message: {
                const std::string message = ReadWithin(head, limits);
                addRow({path, nullptr});
                try {
                    ListAttachments(listing, message, path, {});
                } catch (const AppError&) {
                    // The message's own row meets the failure when it is searched.
                }
                return true;
            }
            case DocumentKind::Mailbox:
                rows = ListMailbox(head, listing, next);
                return rows > 0;
            case DocumentKind::WebArchive:
                rows = ListWebArchive(head, path, limits, addRow, next);
                return rows > 0;
            default:
                return false;
        }
    } catch (const AppError& error) {
        failure = error.what();
    } catch (const std::bad_alloc&) {
        failure = FormatNoMemoryToSearch(FullPath(path));
    }
    // Also when nothing could be listed: a damaged mailbox or web archive is an error, not raw bytes.
    addRow({path, DocumentPlace(path, {{next + 1, ""}}, failure)});
    return true;
}

std::unique_ptr<ByteSource> DocumentTextOf(HeadSource& data, int descriptor, const ContainerLimits& limits) {
    switch (RecogniseDocument(data.Head())) {
        case DocumentKind::Pdf:
            if (descriptor >= 0) {
                return std::make_unique<PdfTextSource>(descriptor, data.Name(), limits.memberBytes);
            }
            return std::make_unique<PdfTextSource>(ReadWithin(data, limits), data.Name(), limits.memberBytes);
        case DocumentKind::Message: {
            std::string text;
            ReadMailMessage(ReadWithin(data, limits), data.Name(), &text, {});
            return std::make_unique<StringSource>(std::move(text), data.Name());
        }
        default:
            return nullptr;
    }
}

class DocumentMembers::State {
public:
    explicit State(const ContainerLimits& limits) : m_limits(limits), m_budget{m_limits} {}

    ByteSource& Open(const MemberPlace& member, int extractDepth) {
        Release();
        if (!member.failure.empty()) {
            throw AppError(member.failure);
        }
        if (member.steps.empty()) {
            throw CannotRead(FullPath(member.archive), "It is no longer a mailbox, message or web archive");
        }
        std::string name = FullPath(member.archive);
        for (const MemberStep& step : member.steps) {
            name += MemberSeparator + step.name;
        }
        const MemberStep* inArchive = Reach(member, name, extractDepth);
        if (inArchive != nullptr) {
            OpenAttachedMember(*inArchive, name.substr(0, name.size() - inArchive->name.size() - 2));
            return *m_out;
        }
        m_held = std::make_unique<StringSource>(std::move(m_bytesHeld), name);
        m_out = m_held.get();
        if (m_depth >= 2) {
            LeafOf(name);
        }
        return *m_out;
    }

    void Close() {
        Release();
        m_file.clear();
        m_mailbox.reset();
        m_archive.reset();
        m_head.reset();
        m_source.reset();
        m_level.reset();
    }

private:
    void Release() {
        m_out = nullptr;
        m_text.reset();
        m_leafHead.reset();
        m_leafSource.reset();
        m_leaf.reset();
        m_held.reset();
    }

    // Searches a member's bytes as their decompressed bytes, and as the text of a PDF file or message.
    void LeafOf(const std::string& name) {
        m_leaf =
            std::make_unique<Level>(std::make_unique<MemoryInput>(m_held->Bytes()), name, m_budget, true, m_depth - 1);
        ByteSource* data = m_held.get();
        try {
            if (m_leaf->Open() == Level::Kind::Compressed) {
                m_leafSource = std::make_unique<LevelSource>(*m_leaf);
                data = m_leafSource.get();
            }
        } catch (const ContainerLimitError&) {
            throw;
        } catch (const AppError&) {
            // Bytes that only begin like a compressed file are searched as they are.
        }
        m_leafHead = std::make_unique<HeadSource>(*data, DocumentHeadBytes);
        m_text = DocumentTextOf(*m_leafHead, -1, m_limits);
        m_out = m_text ? m_text.get() : static_cast<ByteSource*>(m_leafHead.get());
    }

    // Opens the document's file again from its start, at an extract depth.
    void OpenFile(const std::string& path, int extractDepth) {
        Close();
        m_budget.total = 0;
        m_level = std::make_unique<Level>(OpenDiskInput(path), FullPath(path), m_budget, true, extractDepth);
        m_openDepth = extractDepth;
        const Level::Kind kind = m_level->Open();
        // The last layer of compression and the document are one level.
        m_depth = extractDepth - std::max(m_level->Layers() - 1, 0);
        if (kind == Level::Kind::Compressed) {
            m_source = std::make_unique<LevelSource>(*m_level);
        } else {
            m_level.reset();
            m_source = std::make_unique<FileSource>(path);
        }
        m_head = std::make_unique<HeadSource>(*m_source, DocumentHeadBytes);
        m_kind = RecogniseDocument(m_head->Head());
        m_file = path;
        m_next = 0;
        m_message.clear();
        m_messageIndex = SIZE_MAX;
        if (m_kind == DocumentKind::Mailbox) {
            m_mailbox = std::make_unique<MailboxReader>(*m_head, m_limits.memberBytes);
        } else if (m_kind == DocumentKind::WebArchive) {
            m_archive = std::make_unique<WarcReader>(*m_head, FullPath(path), m_limits.memberBytes);
        } else if (m_kind == DocumentKind::Message) {
            m_message = ReadWithin(*m_head, m_limits);
            m_messageIndex = 0;
        } else {
            throw CannotRead(FullPath(path), "It is no longer a mailbox, message or web archive");
        }
    }

    // Whether the open file can still reach item index by reading on.
    bool CanReach(const std::string& path, int extractDepth, size_t index) const {
        if (m_file != path || m_openDepth != extractDepth) {
            return false;
        }
        switch (m_kind) {
            case DocumentKind::Message:
                return true;
            case DocumentKind::Mailbox:
                return index >= m_next || index == m_messageIndex;
            default:
                return index >= m_next;
        }
    }

    // Reads the member's bytes into m_bytesHeld; those of the attachment when the member is a file
    // of an attached archive, whose step it returns (else null).
    const MemberStep* Reach(const MemberPlace& member, const std::string& name, int extractDepth) {
        const MemberStep& first = member.steps[0];
        if (!CanReach(member.archive, extractDepth, first.index)) {
            OpenFile(member.archive, extractDepth);
        }
        m_bytesHeld.clear();
        switch (m_kind) {
            case DocumentKind::Message:
                m_bytesHeld = Attachment(m_message, first, name);
                return member.steps.size() > 1 ? &member.steps[1] : nullptr;
            case DocumentKind::Mailbox:
                ReachMessage(first, name);
                if (member.steps.size() == 1) {
                    ReadMailMessage(m_message, name, &m_bytesHeld, {});
                } else {
                    m_bytesHeld = Attachment(m_message, member.steps[1], name);
                }
                return member.steps.size() > 2 ? &member.steps[2] : nullptr;
            default:
                m_bytesHeld = ReachRecord(first, name);
                return nullptr;
        }
    }

    // The file at step of the archive attached (its bytes in m_bytesHeld) under the name attached.
    void OpenAttachedMember(const MemberStep& step, const std::string& attached) {
        m_held = std::make_unique<StringSource>(std::move(m_bytesHeld), attached);
        m_leaf = std::make_unique<Level>(std::make_unique<MemoryInput>(m_held->Bytes()), attached, m_budget, false,
                                         m_depth - 1);
        if (m_leaf->Open() != Level::Kind::Archive) {
            throw CannotRead(attached, "It is no longer an archive");
        }
        while (m_leaf->AtEntry() && m_leaf->Index() < step.index) {
            m_leaf->Next();
        }
        if (!m_leaf->AtEntry() || m_leaf->Index() != step.index || m_leaf->EntryName() != step.name) {
            throw CannotRead(attached, "The archive is not as it was when the search was composed");
        }
        m_leafSource = std::make_unique<LevelSource>(*m_leaf);
        m_out = m_leafSource.get();
    }

    void ReachMessage(const MemberStep& step, const std::string& name) {
        bool tooLong = false;
        while (m_messageIndex != step.index) {
            if (m_next > step.index || !m_mailbox->Next(m_message, m_next == step.index, tooLong)) {
                throw CannotRead(name, "The mailbox is not as it was when the search was composed");
            }
            m_messageIndex = m_next++;
            if (tooLong && m_messageIndex == step.index) {
                m_messageIndex = SIZE_MAX;
                throw TooLong(name, m_limits);
            }
        }
    }

    std::string ReachRecord(const MemberStep& step, const std::string& name) {
        WarcRecord record;
        for (;;) {
            if (m_next > step.index || !m_archive->Next(record, m_next == step.index)) {
                throw CannotRead(name, "The web archive is not as it was when the search was composed");
            }
            if (m_next++ == step.index) {
                break;
            }
        }
        if (record.tooLong) {
            throw TooLong(name, m_limits);
        }
        return RecordPayload(record, name, m_limits);
    }

    std::string Attachment(const std::string& message, const MemberStep& step, const std::string& name) {
        std::string bytes;
        bool found = false;
        ReadMailMessage(message, name, nullptr, [&](size_t index, const std::string& given, std::string_view content) {
            if (index < step.index) {
                return true;
            }
            found = index == step.index && given == step.name;
            if (found) {
                bytes.assign(content);
            }
            return false;
        });
        if (!found) {
            throw CannotRead(name, "The message is not as it was when the search was composed");
        }
        return bytes;
    }

    ContainerLimits m_limits;
    Budget m_budget;
    std::string m_file;   // the document the readers below read
    int m_openDepth = 0;  // the extract depth it was opened at
    int m_depth = 0;      // the depth of the document itself, under the layers of compression it lies in
    DocumentKind m_kind = DocumentKind::None;
    std::unique_ptr<Level> m_level;  // decompresses the document
    std::unique_ptr<ByteSource> m_source;
    std::unique_ptr<HeadSource> m_head;
    std::unique_ptr<MailboxReader> m_mailbox;
    std::unique_ptr<WarcReader> m_archive;
    size_t m_next = 0;      // the index of the next message or record to read
    std::string m_message;  // the message read last, of a mailbox or the message file
    size_t m_messageIndex = SIZE_MAX;
    std::string m_bytesHeld;  // the member's bytes
    // The member's bytes, and what they are read through.
    std::unique_ptr<StringSource> m_held;
    std::unique_ptr<Level> m_leaf;
    std::unique_ptr<ByteSource> m_leafSource;
    std::unique_ptr<HeadSource> m_leafHead;
    std::unique_ptr<ByteSource> m_text;
    ByteSource* m_out = nullptr;  // the source searched
};

DocumentMembers::DocumentMembers(const ContainerLimits& limits) : m_state(std::make_unique<State>(limits)) {}

DocumentMembers::~DocumentMembers() = default;

ByteSource& DocumentMembers::Open(const MemberPlace& member, int extractDepth) {
    return m_state->Open(member, extractDepth);
}

void DocumentMembers::Close() {
    m_state->Close();
}

}  // namespace velmora
