/*
 * Grows one buffer from the front of a plain file or of a container's decoded text, so that a call
 * to Through reads only what earlier calls left unread.
 */
#include "core/SearchedText.h"

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// Reads ahead in steps of this much at least, so that scrolling on costs few reads.
constexpr uint64_t kReadStep = uint64_t{1} << 20;

}  // namespace

SearchedText::SearchedText(const std::string& path, int extractDepth, std::shared_ptr<const MemberPlace> member) {
    if (extractDepth == 0 && !member) {
        m_source = &m_file.emplace(path);
    } else {
        m_source = &m_containers.Open(member ? member->archive : path, extractDepth, member.get());
    }
}

std::string_view SearchedText::Through(uint64_t end) {
    if (!m_ended && end > m_bytes.Size()) {
        // Growing by at least half of what is held keeps the reads few: with 4 MiB held, asking
        // for one byte more aims at 6 MiB.
        const uint64_t wanted = std::max(end, m_bytes.Size() + std::max<uint64_t>(kReadStep, m_bytes.Size() / 2));
        const size_t held = m_bytes.Size();
        m_bytes.Resize(static_cast<size_t>(wanted));
        size_t got = 0;
        try {
            got = m_source->Read(m_bytes.Data() + held, m_bytes.Size() - held);
        } catch (...) {
            // Cuts off the room that was never filled; with m_ended set, later calls return the
            // bytes held instead of reading again.
            m_bytes.Resize(held);
            m_ended = true;
            throw;
        }
        m_bytes.Resize(held + got);
        m_ended = held + got < wanted;
    }
    return {m_bytes.Data(), m_bytes.Size()};
}

}  // namespace velmora
