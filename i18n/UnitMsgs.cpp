/*
 * Keeps one table of message texts for the whole process and makes its entries reachable by name.
 * A static list pairs each entry's name with a pointer to the MessageTable member of that name.
 * Lookup by name and the list of names are both drawn from that list, so they agree on which
 * entries exist and in what order.
 */
#include "i18n/UnitMsgs.h"

#include <utility>

namespace velmora {

namespace {

using EntryField = std::string MessageTable::*;

// Text and member pointer come from one token, so a name cannot drift from its member.
#define VELMORA_ENTRY(name) std::pair<std::string_view, EntryField>(#name, &MessageTable::name)

const std::vector<std::pair<std::string_view, EntryField>>& EntryFields() {
    // A member added to MessageTable needs a line here too, at the place where it is declared;
    // otherwise it cannot be found by name.
    static const std::vector<std::pair<std::string_view, EntryField>> fields = {
        VELMORA_ENTRY(msgIsNotFileFolder),
        VELMORA_ENTRY(titleErrorSummary),
        VELMORA_ENTRY(msgConfirmDeletion),
        VELMORA_ENTRY(titleConfirmDeletion),
        VELMORA_ENTRY(msgConfirmClear),
        VELMORA_ENTRY(titleConfirmClear),
        VELMORA_ENTRY(msgNotFound),
        VELMORA_ENTRY(titleNotFound),
        VELMORA_ENTRY(msgWaiting),
        VELMORA_ENTRY(msgExtracting),
        VELMORA_ENTRY(msgDone),
        VELMORA_ENTRY(Start),
        VELMORA_ENTRY(Stop),
        VELMORA_ENTRY(msgConfirmEntryDeletion),
        VELMORA_ENTRY(titleConfirmEntryDeletion),
        VELMORA_ENTRY(captionNewSearch),
        VELMORA_ENTRY(captionFiles),
        VELMORA_ENTRY(captionAdd),
        VELMORA_ENTRY(captionDelete),
        VELMORA_ENTRY(captionClear),
        VELMORA_ENTRY(captionSearchType),
        VELMORA_ENTRY(captionExtractDepth),
        VELMORA_ENTRY(captionOK),
        VELMORA_ENTRY(captionCancel),
        VELMORA_ENTRY(captionFilesItem),
        VELMORA_ENTRY(captionFoldersItem),
        VELMORA_ENTRY(captionTidyLinks),
        VELMORA_ENTRY(captionRegion),
    };
    return fields;
}

#undef VELMORA_ENTRY

}  // namespace

MessageTable& Messages() {
    static MessageTable table;
    return table;
}

std::string* FindMessageEntry(std::string_view name) {
    for (const auto& [entryName, field] : EntryFields()) {
        if (entryName == name) {
            // Points into the static table, so it stays valid and a write through it changes what
            // Messages() returns.
            return &(Messages().*field);
        }
    }
    return nullptr;
}

const std::vector<std::string_view>& MessageEntryNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> result;
        for (const auto& entry : EntryFields()) {
            // The views refer to string literals from the macro and so never dangle.
            result.push_back(entry.first);
        }
        return result;
    }();
    return names;
}

}  // namespace velmora
