#include "core/PackedPlaces.h"

namespace velmora {

void PackedPlaces::Append(LinePlace place) {
    if (m_words.Size() % kCheckpointEvery == 0) {
        m_checkpoints.push_back({m_lastLine, m_whole.size()});
    }
    const bool fits =
        place.line >= m_lastLine && place.line - m_lastLine <= kMostLineStep && place.column <= kColumnMask;
    if (fits) {
        m_words.Append(static_cast<uint32_t>((place.line - m_lastLine) << kColumnBits | place.column));
    } else {
        m_words.Append(kKeptWhole);
        m_whole.push_back(place);
    }
    m_lastLine = place.line;
}

LinePlace PackedPlaces::operator[](std::size_t index) const {
    const Checkpoint& checkpoint = m_checkpoints[index / kCheckpointEvery];
    uint64_t line = checkpoint.line;
    std::size_t whole = checkpoint.whole;
    for (std::size_t at = index / kCheckpointEvery * kCheckpointEvery; at < index; ++at) {
        Decode(m_words[at], line, whole);
    }
    return Decode(m_words[index], line, whole);
}

std::size_t PackedPlaces::HeldBytes() const {
    return m_words.Size() * sizeof(uint32_t) + m_whole.size() * sizeof(LinePlace) +
           m_checkpoints.size() * sizeof(Checkpoint);
}

}  // namespace velmora
