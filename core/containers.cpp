#include "core/containers.h"

#include <new>
#include <utility>

#include "core/ArchiveLevel.h"
#include "core/Utf16ToUtf8.h"
#include "fileio/AppError.h"
#include "fileio/ByteSource.h"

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

std::shared_ptr<const MemberPlace> PlaceOf(const std::string& archive, const std::vector<MemberStep>& steps,
                                           MemberStep last) {
    auto place = std::make_shared<MemberPlace>();
    place->archive = archive;
    place->steps = steps;
    place->steps.push_back(std::move(last));
    return place;
}

struct Listing {
    const std::string& archive;
    Budget& budget;
    const std::function<void(ContainerRow)>& addRow;
    std::vector<MemberStep> steps;  // of the archive being listed, outermost first
};

size_t ListMembers(Listing& listing, Level& level, const std::string& caption, int depthLeft);

// Lists the member a level stands at as an archive of its own, when it is one. Returns the rows
// it gave; 0 when the member is to be a row itself.
size_t ListNested(Listing& listing, Level& level, const MemberStep& step, const std::string& caption, int depthLeft) {
    Level inner(MemberInputOf(level), level.CurrentName(), listing.budget);
    try {
        if (inner.Open() != Level::Kind::Archive) {
            return 0;
        }
    } catch (const AppError&) {
        return 0;  // the member's own row meets the failure when it is searched
    }
    listing.steps.push_back(step);
    const size_t added = ListMembers(listing, inner, caption, depthLeft);
    listing.steps.pop_back();
    return added;
}

size_t ListMembers(Listing& listing, Level& level, const std::string& caption, int depthLeft) {
    size_t added = 0;
    try {
        for (bool more = level.AtEntry(); more; more = level.Next()) {
            if (!level.IsRegularFile()) {
                continue;  // folders and links hold no bytes of their own
            }
            MemberStep step{level.Index(), level.EntryName()};
            const std::string memberCaption = caption + MemberSeparator + step.name;
            if (depthLeft > 0 && !level.IsEncrypted()) {
                const size_t nested = ListNested(listing, level, step, memberCaption, depthLeft - 1);
                if (nested > 0) {
                    added += nested;
                    continue;
                }
            }
            listing.addRow({memberCaption, PlaceOf(listing.archive, listing.steps, std::move(step))});
            ++added;
        }
    } catch (const AppError&) {
        // The rest cannot be listed: one row stands for it, and its search meets the same failure.
        listing.addRow({caption, PlaceOf(listing.archive, listing.steps, {level.Index() + 1, ""})});
        ++added;
    } catch (const std::bad_alloc&) {
        listing.addRow({caption, PlaceOf(listing.archive, listing.steps, {level.Index() + 1, ""})});
        ++added;
    }
    return added;
}

}  // namespace

void ListContainerRows(const std::string& path, int extractDepth, const std::function<void(ContainerRow)>& addRow,
                       const ContainerLimits& limits) {
    if (extractDepth > 0) {
        Budget budget{limits};
        try {
            Level level(OpenDiskInput(path), FullPath(path), budget);
            if (level.Open() == Level::Kind::Archive) {
                Listing listing{path, budget, addRow, {}};
                if (ListMembers(listing, level, path, extractDepth - 1) > 0) {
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
    explicit State(const ContainerLimits& limits) : m_limits(limits), m_budget{m_limits} {}

    ByteSource& Open(const std::string& path, int extractDepth, const MemberPlace* member) {
        ReleaseSources();
        if (member == nullptr) {
            m_levels.clear();
            OpenFile(path);
        } else {
            OpenMember(*member, extractDepth);
        }
        m_text = ConvertUtf16ToUtf8(*m_data);
        return *m_text;
    }

    void Close() {
        ReleaseSources();
        m_levels.clear();
    }

private:
    void ReleaseSources() {
        m_text.reset();
        m_data.reset();
        m_leaf.reset();
    }

    // A file that is no archive: its decompressed bytes, or its own bytes.
    void OpenFile(const std::string& path) {
        m_budget.total = 0;
        auto level = std::make_unique<Level>(OpenDiskInput(path), FullPath(path), m_budget);
        Level::Kind kind = level->Open();
        if (kind == Level::Kind::Archive && !level->AtEntry() && level->IsFiltered()) {
            // Compressed bytes that only look like an empty archive (a tar block of zeros begins
            // every run of zeros): the file was listed as a row of its own, so its bytes are searched.
            level = std::make_unique<Level>(OpenDiskInput(path), FullPath(path), m_budget, true);
            kind = level->Open();
        }
        if (kind == Level::Kind::Compressed) {
            m_leaf = std::move(level);
            m_data = std::make_unique<LevelSource>(*m_leaf);
            return;
        }
        level.reset();
        m_data = std::make_unique<FileSource>(path);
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
        if (m_archive != member.archive) {
            m_levels.clear();
            m_archive = member.archive;
        }
        const size_t count = member.steps.size();
        for (size_t k = 0; k < count; ++k) {
            const MemberStep& step = member.steps[k];
            if (k < m_levels.size() && !CanReach(k, step, k + 1 == count)) {
                m_levels.clear();
                k = static_cast<size_t>(-1);  // start again from the file
                continue;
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
        Level& holder = *m_levels.back();
        if (count < static_cast<size_t>(extractDepth)) {
            // Depth remains: the member may itself be compressed.
            m_leaf = std::make_unique<Level>(MemberInputOf(holder), holder.CurrentName(), m_budget);
            if (m_leaf->Open() == Level::Kind::Archive) {
                // An archive without members, listed as a row of its own: nothing to search in it.
                m_data = std::make_unique<EmptySource>(holder.CurrentName());
                return;
            }
            m_data = std::make_unique<LevelSource>(*m_leaf);
            return;
        }
        m_data = std::make_unique<LevelSource>(holder);
    }

    void OpenLevel(size_t k) {
        std::unique_ptr<Level> level;
        if (k == 0) {
            m_budget.total = 0;
            level = std::make_unique<Level>(OpenDiskInput(m_archive), FullPath(m_archive), m_budget);
        } else {
            Level& outer = *m_levels[k - 1];
            level = std::make_unique<Level>(MemberInputOf(outer), outer.CurrentName(), m_budget);
        }
        if (level->Open() != Level::Kind::Archive) {
            throw CannotRead(level->CurrentName(), "It is no longer an archive");
        }
        m_levels.push_back(std::move(level));
    }

    ContainerLimits m_limits;
    Budget m_budget;
    std::string m_archive;                         // the file the open levels read
    std::vector<std::unique_ptr<Level>> m_levels;  // level k stands at a member of nesting k
    std::unique_ptr<Level> m_leaf;                 // decompresses the member or file searched
    std::unique_ptr<ByteSource> m_data;
    std::unique_ptr<ByteSource> m_text;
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
