/*
 * Finds a place by its index although each word is only a step from the place before: decoding
 * starts at the nearest checkpoint at or before the index and carries the last place and the count
 * of places kept whole forward.
 */
#include "core/PackedPlaces.h"

namespace velmora {

PackedPlaces::Reader::Reader(const PackedPlaces& places, std::size_t first) : m_places(places) {
    // The end may have no checkpoint: 1024 places have only checkpoint 0. Index 0 needs none, as
    // the members' defaults equal it.
    if (first == 0 || first >= places.Size()) {
        m_index = first;
        return;
    }
    const Checkpoint& checkpoint = places.m_checkpoints[first / kCheckpointEvery];
    // Index 2500 starts at 2048 and passes over 452 words.
    m_index = first / kCheckpointEvery * kCheckpointEvery;
    m_last = checkpoint.last;
    m_whole = checkpoint.whole;
    while (m_index < first) {
        Next();
    }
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

std::size_t PackedPlaces::Footprint() const {
    return m_words.Footprint() + m_whole.Footprint() + m_checkpoints.capacity() * sizeof(Checkpoint);
}

}  // namespace velmora
