#include "core/DocumentRows.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "core/MailMessage.h"
#include "core/Mailbox.h"
#include "core/MemberListing.h"
#include "core/PdfText.h"
#include "core/WebArchive.h"
#include "fileio/AppError.h"
#include "fileio/Paths.h"

namespace velmora {

namespace {

// As many layers of compression as bytes hold: the listing found a document or archive under all
// it undid.
constexpr int kEveryLayer = std::numeric_limits<int>::max();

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
    const DocumentAt& place;
    const ContainerLimits& limits;
    const std::function<void(ContainerRow)>& addRow;
    Budget& budget;  // what is expanded inside the document's attachments counts here
};

std::vector<MemberStep> StepsTo(const std::vector<MemberStep>& before, size_t index, const std::string& name) {
    std::vector<MemberStep> steps = before;
    steps.push_back({index, name, true});
    return steps;
}

// Lists an attachment as an archive or a document of its own, at its steps, when it is one while
// depth remains; 0 when it is a row itself.
size_t ListAttachedContainer(const DocumentListing& listing, std::string_view bytes, const std::string& caption,
                             const std::vector<MemberStep>& steps) {
    const int depthLeft = listing.place.depthLeft;  // for what the attachment holds
    Level level(std::make_unique<MemoryInput>(bytes), FullPath(caption), listing.budget, false, depthLeft);
    try {
        if (level.Open() != Level::Kind::Archive) {
            LevelSource data(level);
            // The document and the last layer of compression it lies under take one level.
            const ContainerRow self{caption, NewMemberPlace(listing.place.archive, steps, depthLeft)};
            const int inside = depthLeft - std::max(level.Cost(), 1);
            return ListDocumentRowsAt(
                data,
                {listing.place.archive, caption, steps, inside, listing.place.documentsAround + 1, &listing.budget},
                self, listing.limits, listing.addRow);
        }
        MemberListing members{listing.place.archive, listing.budget, listing.addRow, steps,
                              listing.place.documentsAround + 1};
        return ListArchiveMembers(members, level, caption, depthLeft - level.Cost());
    } catch (const AppError&) {
        return 0;  // bytes that only begin like an archive, or that cannot be read: searched as they are
    }
}

// Lists the attachments of a message whose own row is caption, at the steps before; an attachment
// that is an archive or a document gives its own rows while depth remains.
void ListAttachments(const DocumentListing& listing, const std::string& message, const std::string& caption,
                     const std::vector<MemberStep>& before) {
    ReadMailMessage(message, caption, nullptr, [&](size_t index, const std::string& name, std::string_view bytes) {
        std::vector<MemberStep> steps = StepsTo(before, index, name);
        const std::string attached = caption + MemberSeparator + name;
        if (listing.place.depthLeft == 0 || ListAttachedContainer(listing, bytes, attached, steps) == 0) {
            listing.addRow(
                {attached, NewMemberPlace(listing.place.archive, std::move(steps), listing.place.depthLeft)});
        }
        return true;
    });
}

// Lists the messages of a mailbox, counting the next index in next.
void ListMailbox(ByteSource& data, const DocumentListing& listing, size_t& next) {
    const DocumentAt& place = listing.place;
    MailboxReader mailbox(data, listing.limits.memberBytes);
    std::string message;
    bool tooLong = false;
    for (; mailbox.Next(message, true, tooLong); ++next) {
        const std::string number = std::to_string(next + 1);
        const std::string caption = place.caption + MemberSeparator + number;
        std::vector<MemberStep> steps = StepsTo(place.steps, next, number);
        if (tooLong) {
            listing.addRow({caption, NewMemberPlace(place.archive, std::move(steps), place.depthLeft,
                                                    TooLong(FullPath(caption), listing.limits).what())});
            continue;
        }
        listing.addRow({caption, NewMemberPlace(place.archive, steps, place.depthLeft)});
        try {
            ListAttachments(listing, message, caption, steps);
        } catch (const AppError&) {
            // The message's own row meets the failure when it is searched.
        }
    }
}

void ListWebArchive(ByteSource& data, const DocumentListing& listing, size_t& next) {
    const DocumentAt& place = listing.place;
    WarcReader archive(data, FullPath(place.caption), listing.limits.memberBytes);
    WarcRecord record;
    for (; archive.Next(record, false); ++next) {
        if (IsSearchedRecord(record)) {
            const std::string name = record.targetUri.empty() ? "record-" + std::to_string(next + 1) : record.targetUri;
            listing.addRow({place.caption + MemberSeparator + name,
                            NewMemberPlace(place.archive, StepsTo(place.steps, next, name), place.depthLeft)});
        }
    }
}

}  // namespace

size_t ListDocumentRowsAt(ByteSource& data, const DocumentAt& place, const ContainerRow& self,
                          const ContainerLimits& limits, const std::function<void(ContainerRow)>& addRow) {
    HeadSource head(data, DocumentHeadBytes);
    const DocumentKind kind = RecogniseDocument(head.Head());
    if (kind != DocumentKind::Message && kind != DocumentKind::Mailbox && kind != DocumentKind::WebArchive) {
        return 0;
    }
    if (place.documentsAround >= MostNestedDocuments && self.member) {
        // Read whole, as one text.
        auto alone = std::make_shared<MemberPlace>(*self.member);
        alone->wholeMessage = true;
        addRow({self.caption, std::move(alone)});
        return 1;
    }
    size_t rows = 0;
    const std::function<void(ContainerRow)> counted = [&](ContainerRow row) {
        addRow(std::move(row));
        ++rows;
    };
    Budget own{limits};
    const DocumentListing listing{place, limits, counted, place.budget != nullptr ? *place.budget : own};
    size_t next = 0;
    std::string failure;
    try {
        switch (kind) {
            case DocumentKind::Message: {
                const std::string message = ReadWithin(head, limits);
                counted(self);
                try {
                    ListAttachments(listing, message, place.caption, place.steps);
                } catch (const AppError&) {
                    // The message's own row meets the failure when it is searched.
                }
                return rows;
            }
            case DocumentKind::Mailbox:
                ListMailbox(head, listing, next);
                return rows;
            default:
                ListWebArchive(head, listing, next);
                return rows;
        }
    } catch (const AppError& error) {
        failure = error.what();
    } catch (const std::bad_alloc&) {
        failure = FormatNoMemoryToSearch(FullPath(place.caption));
    }
    // Also when nothing could be listed: a damaged mailbox or web archive is an error, not raw bytes.
    counted(
        {place.caption, NewMemberPlace(place.archive, StepsTo(place.steps, next + 1, ""), place.depthLeft, failure)});
    return rows;
}

bool ListDocumentRows(ByteSource& data, const std::string& path, int extractDepth, Budget& budget,
                      const std::function<void(ContainerRow)>& addRow) {
    try {
        return ListDocumentRowsAt(data, {path, path, {}, extractDepth - 1, 0, &budget}, {path, nullptr}, budget.limits,
                                  addRow) > 0;
    } catch (const AppError& error) {
        addRow({path, NewMemberPlace(path, {{1, "", true}}, 0, error.what())});
    } catch (const std::bad_alloc&) {
        addRow({path, NewMemberPlace(path, {{1, "", true}}, 0, FormatNoMemoryToSearch(FullPath(path)))});
    }
    return true;
}

std::unique_ptr<ByteSource> DocumentTextOf(HeadSource& data, int descriptor, const ContainerLimits& limits,
                                           bool wholeMessage) {
    switch (RecogniseDocument(data.Head())) {
        case DocumentKind::Pdf:
            if (descriptor >= 0) {
                return std::make_unique<PdfTextSource>(descriptor, data.Name(), limits.memberBytes);
            }
            return std::make_unique<PdfTextSource>(ReadWithin(data, limits), data.Name(), limits.memberBytes);
        case DocumentKind::Message: {
            std::string text;
            if (wholeMessage) {
                text = WholeMessageText(ReadWithin(data, limits), data.Name());
            } else {
                ReadMailMessage(ReadWithin(data, limits), data.Name(), &text, {});
            }
            return std::make_unique<StringSource>(std::move(text), data.Name());
        }
        default:
            return nullptr;
    }
}

namespace {

// What identifies the container that the first count steps of member reach.
std::string KeyOf(const MemberPlace& member, size_t count) {
    std::string key = member.archive;
    for (size_t k = 0; k < count; ++k) {
        const MemberStep& step = member.steps[k];
        key += '\0' + std::to_string(step.index) + (step.inDocument ? 'd' : 'a') + step.name;
    }
    return key;
}

// What messages call what the first count steps of member reach.
std::string NameOf(const MemberPlace& member, size_t count) {
    std::string name = FullPath(member.archive);
    for (size_t k = 0; k < count; ++k) {
        name += MemberSeparator + member.steps[k].name;
    }
    return name;
}

}  // namespace

// Reads one document, the file on disk or bytes held, and what lies inside its items: an archive
// attached to a message, read from memory, or a document inside an item, read by a state of its own.
class DocumentMembers::State {
public:
    explicit State(const ContainerLimits& limits) : m_limits(limits), m_ownBudget{m_limits}, m_budget(m_ownBudget) {}
    // A state for a document inside another's item, whose reads count towards the other's.
    State(const ContainerLimits& limits, Budget& shared) : m_limits(limits), m_ownBudget{m_limits}, m_budget(shared) {}

    // Opens the member whose steps from `from` on lie in the document: the file on disk when
    // documentBytes is empty, else the bytes it gives.
    ByteSource& Open(const MemberPlace& member, size_t from, const std::function<std::string()>& documentBytes) {
        Release();
        if (!member.failure.empty()) {
            throw AppError(member.failure);
        }
        if (member.steps.size() <= from) {
            throw CannotRead(FullPath(member.archive), "It is no longer a mailbox, message or web archive");
        }
        if (m_key != KeyOf(member, from)) {
            Close();
            m_inMemory = static_cast<bool>(documentBytes);
            if (m_inMemory) {
                m_memory = documentBytes();
            }
            OpenDocument(member, from);
        }
        // The last row's item holds a document that reads on to this row's.
        const size_t inner = InnerDocumentStep(member, from);
        if (m_child && inner < member.steps.size() && m_childKey == KeyOf(member, inner)) {
            return m_child->Open(member, inner, {});
        }
        m_child.reset();
        m_childKey.clear();
        const std::string name = NameOf(member, member.steps.size());
        const size_t next = from + Reach(member, from, name);
        if (next < member.steps.size()) {
            OpenInside(member, next);
            return *m_out;
        }
        m_held = std::make_unique<StringSource>(std::move(m_bytesHeld), name);
        m_out = m_held.get();
        if (member.depthLeft > 0) {
            LeafOf(name, member);
        }
        return *m_out;
    }

    void Close() {
        Release();
        m_child.reset();
        m_childKey.clear();
        m_key.clear();
        m_memory.clear();
        m_inMemory = false;
        CloseReaders();
    }

private:
    void Release() {
        m_out = nullptr;
        m_text.reset();
        m_leafHead.reset();
        m_leafSource.reset();
        m_leaf.reset();
        m_inner.clear();
        m_held.reset();
    }

    void CloseReaders() {
        m_mailbox.reset();
        m_archive.reset();
        m_head.reset();
        m_source.reset();
        m_level.reset();
    }

    // How many steps an item of this document takes: a message of a mailbox and its attachment two.
    size_t StepsOfItem(const MemberPlace& member, size_t from) const {
        return m_kind == DocumentKind::Mailbox && from + 1 < member.steps.size() ? 2 : 1;
    }

    // The first step of a document inside the item at from, past an archive inside it; the end of
    // the steps when there is none.
    size_t InnerDocumentStep(const MemberPlace& member, size_t from) const {
        size_t step = from + StepsOfItem(member, from);
        while (step < member.steps.size() && !member.steps[step].inDocument) {
            ++step;
        }
        return step;
    }

    // Searches a member's bytes as their decompressed bytes, and as the text of a PDF file or message.
    void LeafOf(const std::string& name, const MemberPlace& member) {
        m_leaf = std::make_unique<Level>(std::make_unique<MemoryInput>(m_held->Bytes()), name, m_budget, true,
                                         member.depthLeft);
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
        m_text = DocumentTextOf(*m_leafHead, -1, m_limits, member.wholeMessage);
        m_out = m_text ? m_text.get() : static_cast<ByteSource*>(m_leafHead.get());
    }

    // Opens the document again from its start.
    void OpenDocument(const MemberPlace& member, size_t from) {
        CloseReaders();
        m_child.reset();
        m_childKey.clear();
        if (&m_budget == &m_ownBudget) {
            m_budget.total = 0;  // a new read of the file
        }
        const std::string name = NameOf(member, from);
        std::unique_ptr<Input> input =
            m_inMemory ? std::make_unique<MemoryInput>(m_memory) : OpenDiskInput(member.archive);
        m_level = std::make_unique<Level>(std::move(input), name, m_budget, true, kEveryLayer);
        if (m_level->Open() == Level::Kind::Compressed) {
            m_source = std::make_unique<LevelSource>(*m_level);
        } else {
            m_level.reset();
            m_source = m_inMemory ? std::unique_ptr<ByteSource>(std::make_unique<ViewSource>(m_memory, name))
                                  : std::make_unique<FileSource>(member.archive);
        }
        m_head = std::make_unique<HeadSource>(*m_source, DocumentHeadBytes);
        m_kind = RecogniseDocument(m_head->Head());
        m_key = KeyOf(member, from);
        m_next = 0;
        m_message.clear();
        m_messageIndex = SIZE_MAX;
        if (m_kind == DocumentKind::Mailbox) {
            m_mailbox = std::make_unique<MailboxReader>(*m_head, m_limits.memberBytes);
        } else if (m_kind == DocumentKind::WebArchive) {
            m_archive = std::make_unique<WarcReader>(*m_head, name, m_limits.memberBytes);
        } else if (m_kind == DocumentKind::Message) {
            m_message = ReadWithin(*m_head, m_limits);
            m_messageIndex = 0;
            // A message is read once: what it was read from need not be held too.
            CloseReaders();
            m_memory = std::string();
        } else {
            m_key.clear();
            throw CannotRead(name, "It is no longer a mailbox, message or web archive");
        }
    }

    // Whether the open document can still reach item index by reading on.
    bool CanReach(size_t index) const {
        switch (m_kind) {
            case DocumentKind::Message:
                return true;
            case DocumentKind::Mailbox:
                return index >= m_next || index == m_messageIndex;
            default:
                return index >= m_next;
        }
    }

    // Reads the bytes of the item at from into m_bytesHeld (a message of a mailbox as its text when
    // it is the member searched); returns the steps it took.
    size_t Reach(const MemberPlace& member, size_t from, const std::string& name) {
        const MemberStep& first = member.steps[from];
        if (!CanReach(first.index)) {
            OpenDocument(member, from);
        }
        m_bytesHeld.clear();
        switch (m_kind) {
            case DocumentKind::Message:
                m_bytesHeld = Attachment(m_message, first, name);
                return 1;
            case DocumentKind::Mailbox:
                ReachMessage(first, name);
                if (StepsOfItem(member, from) == 1) {
                    ReadMailMessage(m_message, name, &m_bytesHeld, {});
                    return 1;
                }
                m_bytesHeld = Attachment(m_message, member.steps[from + 1], name);
                return 2;
            default:
                m_bytesHeld = ReachRecord(first, name);
                return 1;
        }
    }

    // Opens what lies at the steps from `from` on inside the item whose bytes m_bytesHeld holds: the
    // members of the archives it nests, read from memory, and a document inside, by a state of its own.
    void OpenInside(const MemberPlace& member, size_t from) {
        size_t step = from;
        std::string bytes = std::move(m_bytesHeld);
        if (!member.steps[step].inDocument) {
            m_held = std::make_unique<StringSource>(std::move(bytes), NameOf(member, step));
            for (; step < member.steps.size() && !member.steps[step].inDocument; ++step) {
                OpenArchiveStep(member, step);
            }
            Level& holder = *m_inner.back();
            if (step == member.steps.size()) {
                OpenArchivedLeaf(member, holder);
                return;
            }
            LevelSource source(holder);
            bytes = ReadWithin(source, m_limits);
        }
        m_child = std::make_unique<State>(m_limits, m_budget);
        m_childKey = KeyOf(member, step);
        m_out = &m_child->Open(member, step, [&bytes] { return std::move(bytes); });
    }

    // Stands a level, over the item's bytes or the member the level before stands at, at the step.
    void OpenArchiveStep(const MemberPlace& member, size_t step) {
        const std::string holder = NameOf(member, step);
        std::unique_ptr<Input> input =
            m_inner.empty() ? std::make_unique<MemoryInput>(m_held->Bytes()) : MemberInputOf(*m_inner.back());
        auto level = std::make_unique<Level>(std::move(input), holder, m_budget, false, kEveryLayer);
        if (level->Open() != Level::Kind::Archive) {
            throw CannotRead(holder, "It is no longer an archive");
        }
        const MemberStep& wanted = member.steps[step];
        while (level->AtEntry() && level->Index() < wanted.index) {
            level->Next();
        }
        if (!level->AtEntry() || level->Index() != wanted.index || level->EntryName() != wanted.name) {
            throw CannotRead(holder, "The archive is not as it was when the search was composed");
        }
        m_inner.push_back(std::move(level));
    }

    // The member of an archive inside an item that holder stands at: decompressed, or searched as
    // the text of a PDF file or message, while depth remains.
    void OpenArchivedLeaf(const MemberPlace& member, Level& holder) {
        if (member.depthLeft == 0) {
            m_leafSource = std::make_unique<LevelSource>(holder);
            m_out = m_leafSource.get();
            return;
        }
        if (member.emptyArchive) {
            m_leafSource = std::make_unique<StringSource>("", holder.CurrentName());
            m_out = m_leafSource.get();
            return;
        }
        m_leaf = std::make_unique<Level>(MemberInputOf(holder), holder.CurrentName(), m_budget, true, member.depthLeft);
        m_leaf->Open();
        m_leafSource = std::make_unique<LevelSource>(*m_leaf);
        m_leafHead = std::make_unique<HeadSource>(*m_leafSource, DocumentHeadBytes);
        m_text = DocumentTextOf(*m_leafHead, -1, m_limits, member.wholeMessage);
        m_out = m_text ? m_text.get() : static_cast<ByteSource*>(m_leafHead.get());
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
    Budget m_ownBudget;
    Budget& m_budget;   // its own, or that of the document it lies in
    std::string m_key;  // what the readers below read, empty when none is open
    bool m_inMemory = false;
    std::string m_memory;  // the document's bytes when it is no file on disk
    DocumentKind m_kind = DocumentKind::None;
    std::unique_ptr<Level> m_level;  // decompresses the document
    std::unique_ptr<ByteSource> m_source;
    std::unique_ptr<HeadSource> m_head;
    std::unique_ptr<MailboxReader> m_mailbox;
    std::unique_ptr<WarcReader> m_archive;
    size_t m_next = 0;      // the index of the next message or record to read
    std::string m_message;  // the message read last, of a mailbox or the message file
    size_t m_messageIndex = SIZE_MAX;
    std::string m_bytesHeld;  // the item's bytes
    // The member's bytes, and what they are read through.
    std::unique_ptr<StringSource> m_held;
    std::vector<std::unique_ptr<Level>> m_inner;  // the archives inside the item, outermost first
    std::unique_ptr<Level> m_leaf;
    std::unique_ptr<ByteSource> m_leafSource;
    std::unique_ptr<HeadSource> m_leafHead;
    std::unique_ptr<ByteSource> m_text;
    // The document inside the item the last row reached, and the key of that item.
    std::unique_ptr<State> m_child;
    std::string m_childKey;
    ByteSource* m_out = nullptr;  // the source searched
};

DocumentMembers::DocumentMembers(const ContainerLimits& limits) : m_state(std::make_unique<State>(limits)) {}

DocumentMembers::~DocumentMembers() = default;

ByteSource& DocumentMembers::Open(const MemberPlace& member, const std::function<std::string()>& documentBytes) {
    size_t from = 0;
    while (from < member.steps.size() && !member.steps[from].inDocument) {
        ++from;
    }
    return m_state->Open(member, from, from > 0 ? documentBytes : std::function<std::string()>());
}

void DocumentMembers::Close() {
    m_state->Close();
}

}  // namespace velmora
