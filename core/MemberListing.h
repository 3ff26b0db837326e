// The listing of the members of an archive at an extract depth, shared by archives on disk and
// archives inside documents (a message's attachment): each member that is itself an archive or a
// document gives its own rows in its place while depth remains.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ArchiveLevel.h"
#include "core/ContainerRow.h"

namespace velmora {

// Where a row's bytes lie, as the listing found them.
inline std::shared_ptr<const MemberPlace> NewMemberPlace(const std::string& archive, std::vector<MemberStep> steps,
                                                         int depthLeft, std::string failure = {}) {
    auto place = std::make_shared<MemberPlace>();
    place->archive = archive;
    place->steps = std::move(steps);
    place->failure = std::move(failure);
    place->depthLeft = depthLeft;
    place->inDocument =
        std::any_of(place->steps.begin(), place->steps.end(), [](const MemberStep& step) { return step.inDocument; });
    return place;
}

struct MemberListing {
    const std::string& archive;  // the file on disk
    Budget& budget;
    const std::function<void(ContainerRow)>& addRow;
    std::vector<MemberStep> steps;  // of the archive being listed, outermost first
    int documentsAround = 0;        // the documents the archive lies in
};

// Lists the regular-file members of the archive that level has opened, captioned under caption;
// depthLeft: the levels left to open the members as containers. An archive that cannot be listed
// to its end gives, after the members it did list, one row captioned caption whose search raises
// the failure. Returns the rows given.
size_t ListArchiveMembers(MemberListing& listing, Level& level, const std::string& caption, int depthLeft);

}  // namespace velmora
