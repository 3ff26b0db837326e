#include "core/PackedPlaces.h"

namespace velmora {

uint32_t PackedPlaces::Encode(LinePlace place, LinePlace last) {
    if (place.line >= last.line && place.line - last.line <= kMostLineStep && place.column <= kColumnMask) {
        return static_cast<uint32_t>((place.line - last.line) << kColumnBits | place.column);
    }
    if (place.line == last.line && place.column >= last.column && place.column - last.column <= kMostColumnStep) {
        return static_cast<uint32_t>(kSameLine | (place.column - last.column));
    }
    return kKeptWhole;
}

void PackedPlaces::Append(LinePlace place) {
    if (m_words.Size() % kCheckpointEvery == 0) {
        m_checkpoints.push_back({m_last, m_whole.Size()});
    }
    const uint32_t word = Encode(place, m_last);
    m_words.Append(word);
    if (word == kKeptWhole) {
        m_whole.Append(place);
    }
    m_last = place;
}

LinePlace PackedPlaces::operator[](std::size_t index) const {
    const Checkpoint& checkpoint = m_checkpoints[index / kCheckpointEvery];
    LinePlace last = checkpoint.last;
    std::size_t whole = checkpoint.whole;
    for (std::size_t at = index / kCheckpointEvery * kCheckpointEvery; at < index; ++at) {
        last = Decode(m_words[at], last, whole);
    }
    return Decode(m_words[index], last, whole);
}

std::size_t PackedPlaces::HeldBytes() const {
    return m_words.Size() * sizeof(uint32_t) + m_whole.Size() * sizeof(LinePlace) +
           m_checkpoints.size() * sizeof(Checkpoint);
}

}  // namespace velmora
