#include "core/containers.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/ArchiveLevel.h"
#include "core/DocumentRows.h"
#include "core/MemberListing.h"
#include "core/Utf16ToUtf8.h"
#include "fileio/AppError.h"
#include "fileio/ByteSource.h"
#include "fileio/Paths.h"

namespace velmora {

namespace {

// A source with nothing in it.
class EmptySource final : public ByteSource {
public:
    explicit EmptySource(std::string name) : m_name(std::move(name)) {}
    size_t Read(char*, size_t) override { return 0; }
    std::string Name() const override { return m_name; }

private:
    std::string m_name;
};

// A source that reads another one it does not own.
class ForwardSource final : public ByteSource {
public:
    explicit ForwardSource(ByteSource& inner) : m_inner(inner) {}
    size_t Read(char* buffer, size_t size) override { return m_inner.Read(buffer, size); }
    size_t ExpectedSize() const override { return m_inner.ExpectedSize(); }
    std::string Name() const override { return m_inner.Name(); }

private:
    ByteSource& m_inner;
};

// What the listing found out about a member that is a row of its own.
struct MemberFound {
    bool emptyArchive = false;
    std::string failure;
};

std::shared_ptr<const MemberPlace> PlaceOf(const MemberListing& listing, MemberStep last, int depthLeft,
                                           MemberFound found = {}) {
    std::vector<MemberStep> steps = listing.steps;
    steps.push_back(std::move(last));
    auto place = std::const_pointer_cast<MemberPlace>(
        NewMemberPlace(listing.archive, std::move(steps), depthLeft, std::move(found.failure)));
    place->emptyArchive = found.emptyArchive;
    return place;
}

// Whether an archive that gave no row is searched as empty: it holds entries, but no files, or it
// was read without decompressing. Compressed bytes that hold no entry only look like an archive
// (a run of zeros begins like an empty tar) and are searched decompressed.
bool IsArchiveWithoutFiles(const Level& level) {
    return level.AtEntry() || !level.IsFiltered();
}

// The depth a document gets that lies under the layers of compression a level undid: the last layer
// and the document are one level, as a compressed archive is.
int DocumentDepth(int extractDepth, const Level& level) {
    return extractDepth - std::max(level.Layers() - 1, 0);
}

// Lists the member a level stands at as a mailbox, message or web archive, when it is one: the
// document takes one level of depthLeft, with the last layer of compression it lies under.
size_t ListDocumentMember(MemberListing& listing, Level& inner, const MemberStep& step, const std::string& caption,
                          int depthLeft) {
    LevelSource data(inner);
    listing.steps.push_back(step);
    std::vector<MemberStep> steps = listing.steps;
    listing.steps.pop_back();
    const ContainerRow self{caption, PlaceOf(listing, step, depthLeft)};
    const int inside = depthLeft - std::max(inner.Cost(), 1);
    return ListDocumentRowsAt(
        data, {listing.archive, caption, std::move(steps), inside, listing.documentsAround, &listing.budget}, self,
        listing.budget.limits, listing.addRow);
}

// Lists the member a level stands at as an archive or a document of its own, when it is one, with
// depthLeft levels for what the member holds. Returns the rows it gave; 0 when the member is to be
// a row itself, and then found says how that row is searched.
size_t ListNested(MemberListing& listing, Level& level, const MemberStep& step, const std::string& caption,
                  int depthLeft, MemberFound& found) {
    Level inner(MemberInputOf(level), level.CurrentName(), listing.budget, false, depthLeft);
    try {
        if (inner.Open() != Level::Kind::Archive) {
            return ListDocumentMember(listing, inner, step, caption, depthLeft);
        }
    } catch (const ContainerLimitError& error) {
        found.failure = error.what();  // another read would not meet the same limit at the same place
        return 0;
    } catch (const AppError& error) {
        // Bytes that only begin like an archive are searched as they are. A 7z archive is surely
        // one, but its reader needs to seek, which a member cannot.
        if (inner.IsSevenZip()) {
            found.failure = error.what();
        }
        return 0;
    }
    const bool withoutFiles = IsArchiveWithoutFiles(inner);
    listing.steps.push_back(step);
    const size_t added = ListArchiveMembers(listing, inner, caption, depthLeft - inner.Cost());
    listing.steps.pop_back();
    found.emptyArchive = added == 0 && withoutFiles;
    return added;
}

}  // namespace

size_t ListArchiveMembers(MemberListing& listing, Level& level, const std::string& caption, int depthLeft) {
    size_t added = 0;
    std::string failure;
    try {
        for (bool more = level.AtEntry(); more; more = level.Next()) {
            if (!level.IsRegularFile()) {
                continue;  // folders and links hold no bytes of their own
            }
            MemberStep step{level.Index(), level.EntryName()};
            const std::string memberCaption = caption + MemberSeparator + step.name;
            MemberFound found;
            if (depthLeft > 0 && !level.IsEncrypted()) {
                const size_t nested = ListNested(listing, level, step, memberCaption, depthLeft, found);
                if (nested > 0) {
                    added += nested;
                    continue;
                }
            }
            listing.addRow({memberCaption, PlaceOf(listing, std::move(step), depthLeft, std::move(found))});
            ++added;
        }
        return added;
    } catch (const AppError& error) {
        failure = error.what();
    } catch (const std::bad_alloc&) {
        failure = FormatNoMemoryToSearch(level.CurrentName());
    }
    // The rest cannot be listed: one row stands for it, and its search raises the same failure.
    listing.addRow({caption, PlaceOf(listing, {level.Index() + 1, ""}, depthLeft, {false, failure})});
    return added + 1;
}

namespace {

// Opens a file on disk as a container, with depth levels for what it holds, once more as a
// compressed file alone when what it held only began like an archive. Throws AppError when neither
// reads, and ContainerLimitError at once.
std::unique_ptr<Level> OpenFileLevel(const std::string& path, Budget& budget, int depth) {
    auto level = std::make_unique<Level>(OpenDiskInput(path), FullPath(path), budget, false, depth);
    try {
        level->Open();
        return level;
    } catch (const ContainerLimitError&) {
        throw;
    } catch (const AppError&) {
    }
    level = std::make_unique<Level>(OpenDiskInput(path), FullPath(path), budget, true, depth);
    level->Open();
    return level;
}

}  // namespace

void ListContainerRows(const std::string& path, int extractDepth, const std::function<void(ContainerRow)>& addRow,
                       const ContainerLimits& limits) {
    if (extractDepth > 0) {
        Budget budget{limits};
        try {
            const std::unique_ptr<Level> level = OpenFileLevel(path, budget, extractDepth);
            if (level->Type() == Level::Kind::Archive) {
                MemberListing listing{path, budget, addRow, {}};
                if (ListArchiveMembers(listing, *level, path, extractDepth - level->Cost()) > 0) {
                    return;
                }
            } else {
                std::unique_ptr<ByteSource> data;
                if (level->Type() == Level::Kind::Compressed) {
                    data = std::make_unique<LevelSource>(*level);
                } else {
                    data = std::make_unique<FileSource>(path);
                }
                if (ListDocumentRows(*data, path, DocumentDepth(extractDepth, *level), budget, addRow)) {
                    return;
                }
            }
        } catch (const AppError&) {
            // The file's own row meets the failure when it is searched.
        } catch (const std::bad_alloc&) {
        }
    }
    addRow({path, nullptr});
}

class ContainerReader::State {
public:
    explicit State(const ContainerLimits& limits) : m_limits(limits), m_budget{m_limits}, m_documents(m_limits) {}

    ByteSource& Open(const std::string& path, int extractDepth, const MemberPlace* member) {
        ReleaseSources();
        if (member != nullptr && member->inDocument) {
            m_text =
                ConvertUtf16ToUtf8(m_documents.Open(*member, [&] { return ArchivedDocument(*member, extractDepth); }));
            return *m_text;
        }
        if (member == nullptr) {
            m_levels.clear();
            m_archive.clear();
            OpenFile(path, extractDepth);
        } else {
            OpenMember(*member, extractDepth);
        }
        m_text = ConvertUtf16ToUtf8(m_document ? *m_document : *m_data);
        return *m_text;
    }

    void Close() {
        ReleaseSources();
        m_documents.Close();
        m_levels.clear();
        m_archive.clear();
    }

private:
    void ReleaseSources() {
        m_text.reset();
        m_document.reset();
        m_head.reset();
        m_data.reset();
        m_leaf.reset();
    }

    // A file listed as a row of its own: its decompressed bytes, its own bytes, or nothing when it
    // is an archive without files.
    void OpenFile(const std::string& path, int extractDepth) {
        m_budget.total = 0;
        std::unique_ptr<Level> level = OpenFileLevel(path, m_budget, extractDepth);
        if (level->Type() == Level::Kind::Archive) {
            if (IsArchiveWithoutFiles(*level)) {
                m_data = std::make_unique<EmptySource>(FullPath(path));
                return;
            }
            level = std::make_unique<Level>(OpenDiskInput(path), FullPath(path), m_budget, true, extractDepth);
            level->Open();
        }
        if (level->Type() == Level::Kind::Compressed) {
            m_leaf = std::move(level);
            m_data = std::make_unique<LevelSource>(*m_leaf);
            ReadAsDocument();
            return;
        }
        level.reset();
        m_data = std::make_unique<FileSource>(path);
        ReadAsDocument(path);
    }

    // Searches the bytes of m_data as the text of a PDF file or a message when they are one.
    // fileOnDisk: the path of the file m_data reads, empty when they are decompressed or a member's.
    void ReadAsDocument(const std::string& fileOnDisk = {}) {
        m_head = std::make_unique<HeadSource>(*m_data, DocumentHeadBytes);
        FileDescriptor file;
        if (!fileOnDisk.empty() && RecogniseDocument(m_head->Head()) == DocumentKind::Pdf) {
            size_t size = 0;
            file = OpenRegularFile(fileOnDisk, size);  // the PDF reader seeks
        }
        m_document = DocumentTextOf(*m_head, file.IsOpen() ? file.Get() : -1, m_limits);
        if (!m_document) {
            m_document = std::make_unique<ForwardSource>(*m_head);
        }
    }

    // The bytes of the archive member that holds the document the member lies in: the steps before
    // the first one of a document.
    std::string ArchivedDocument(const MemberPlace& member, int extractDepth) {
        MemberPlace holder;
        holder.archive = member.archive;
        for (const MemberStep& step : member.steps) {
            if (step.inDocument) {
                break;
            }
            holder.steps.push_back(step);
        }
        // The limit for one member bounds what is held.
        LevelSource source(StandAt(holder, extractDepth));
        std::string bytes;
        char block[size_t{64} << 10];
        for (size_t got; (got = source.Read(block, sizeof block)) > 0;) {
            bytes.append(block, got);
        }
        return bytes;
    }

    // The level that stands at the member, reached by reading on through the open levels when they
    // can, else by reading its archive again.
    Level& StandAt(const MemberPlace& member, int extractDepth) {
        if (m_archive != member.archive || m_depth != extractDepth) {
            m_levels.clear();
            m_archive = member.archive;
            m_depth = extractDepth;
            m_budget.total = 0;
        }
        if (!ReachMember(member)) {
            m_levels.clear();
            ReachMember(member);
        }
        return *m_levels.back();
    }

    // Whether the open level k can still reach the member at step without reading its archive again.
    bool CanReach(size_t k, const MemberStep& step, bool leaf) const {
        const Level& level = *m_levels[k];
        if (!level.AtEntry() || level.Index() > step.index) {
            return false;
        }
        if (level.Index() < step.index) {
            return true;
        }
        return leaf ? !level.DataTouched() : k + 1 < m_levels.size();
    }

    void OpenMember(const MemberPlace& member, int extractDepth) {
        if (!member.failure.empty()) {
            throw AppError(member.failure);
        }
        Level& holder = StandAt(member, extractDepth);
        const int depthLeft = DepthLeftUnder(m_levels.size());
        if (depthLeft > 0) {
            // Depth remains, and the listing found no archive with files in the member: it may be
            // compressed, or an archive without files.
            if (member.emptyArchive) {
                m_data = std::make_unique<EmptySource>(holder.CurrentName());
                return;
            }
            m_leaf = std::make_unique<Level>(MemberInputOf(holder), holder.CurrentName(), m_budget, true, depthLeft);
            m_leaf->Open();
            m_data = std::make_unique<LevelSource>(*m_leaf);
            ReadAsDocument();
            return;
        }
        m_data = std::make_unique<LevelSource>(holder);
    }

    // Stands the levels at the member's steps, reading on from where the open levels stand. False
    // when an open level cannot reach its step: the archive is to be read again from the file. Never
    // false with no level open, as each step then opens its level.
    bool ReachMember(const MemberPlace& member) {
        const size_t count = member.steps.size();
        for (size_t k = 0; k < count; ++k) {
            const MemberStep& step = member.steps[k];
            if (k < m_levels.size() && m_levels[k]->Ended() && m_levels[k]->Index() <= step.index) {
                if (!m_levels[k]->EndedInSkippableEntry() || m_levels[k]->Index() == step.index) {
                    RaiseEndFor(*m_levels[k], member);
                }
                // The library gives up on a damaged entry of an archive it can seek in: read it
                // again from its start, passing over that entry, within the same limits.
                return false;
            }
            if (k < m_levels.size() && !CanReach(k, step, k + 1 == count)) {
                return false;
            }
            if (k == m_levels.size()) {
                OpenLevel(k);
            }
            Level& level = *m_levels[k];
            if (level.Index() < step.index) {
                m_levels.resize(k + 1);  // the levels inside the member passed over go with it
            }
            while (level.AtEntry() && level.Index() < step.index) {
                level.Next();
            }
            if (!level.AtEntry() || level.Index() != step.index || level.EntryName() != step.name) {
                throw CannotRead(level.CurrentName(), "The archive is not as it was when the search was composed");
            }
        }
        return true;
    }

    // What ended a level stands for every member after it. A spent limit is that member's own
    // failure too, and names it; a damage names where it lies.
    [[noreturn]] static void RaiseEndFor(const Level& level, const MemberPlace& member) {
        try {
            level.RaiseEnd();
        } catch (const ContainerLimitError& limit) {
            std::string name = FullPath(member.archive);
            for (const MemberStep& step : member.steps) {
                name += MemberSeparator + step.name;
            }
            throw limit.For(name);
        }
    }

    // The depth left for what the members of the first count open levels hold.
    int DepthLeftUnder(size_t count) const {
        int depth = m_depth;
        for (size_t k = 0; k < count; ++k) {
            depth -= m_levels[k]->Cost();
        }
        return depth;
    }

    void OpenLevel(size_t k) {
        std::unique_ptr<Level> level;
        const int depth = DepthLeftUnder(k);
        if (k == 0) {
            level = std::make_unique<Level>(OpenDiskInput(m_archive), FullPath(m_archive), m_budget, false, depth);
        } else {
            Level& outer = *m_levels[k - 1];
            level = std::make_unique<Level>(MemberInputOf(outer), outer.CurrentName(), m_budget, false, depth);
        }
        if (level->Open() != Level::Kind::Archive) {
            throw CannotRead(level->CurrentName(), "It is no longer an archive");
        }
        m_levels.push_back(std::move(level));
    }

    ContainerLimits m_limits;
    Budget m_budget;
    std::string m_archive;                         // the file the open levels read
    int m_depth = 0;                               // the extract depth they were opened at
    std::vector<std::unique_ptr<Level>> m_levels;  // level k stands at a member of nesting k
    std::unique_ptr<Level> m_leaf;                 // decompresses the member or file searched
    std::unique_ptr<ByteSource> m_data;
    std::unique_ptr<HeadSource> m_head;      // m_data, its first bytes looked at
    std::unique_ptr<ByteSource> m_document;  // what m_head is searched as
    std::unique_ptr<ByteSource> m_text;
    DocumentMembers m_documents;
};

ContainerReader::ContainerReader(const ContainerLimits& limits) : m_state(std::make_unique<State>(limits)) {}

ContainerReader::~ContainerReader() = default;

ByteSource& ContainerReader::Open(const std::string& path, int extractDepth, const MemberPlace* member) {
    return m_state->Open(path, extractDepth, member);
}

void ContainerReader::Close() {
    m_state->Close();
}

}  // namespace velmora
