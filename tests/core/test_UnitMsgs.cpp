/*
 * Checks that message texts can be found by name, with their default wording, and that the pointer
 * returned leads into the same table that Messages() gives out, so a write through it is seen
 * there.
 */
#include <gtest/gtest.h>

#include "i18n/UnitMsgs.h"

namespace velmora {
namespace {

TEST(MessageTable, DefaultsReadableByName) {
    // Holds one row for each entry, so a new message or a changed default needs its row here too.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"msgIsNotFileFolder", "\"%s\" is not a file/folder."},
        {"titleErrorSummary", "Summary of errors"},
        {"msgConfirmDeletion", "Are you sure you want to delete the selected results?"},
        {"titleConfirmDeletion", "Confirm delete"},
        {"msgConfirmClear", "Are you sure you want to delete all results?"},
        {"titleConfirmClear", "Confirm clear"},
        {"msgNotFound", "No items were found."},
        {"titleNotFound", "Not found"},
        {"msgWaiting", "Waiting..."},
        {"msgExtracting", "Extracting..."},
        {"msgDone", "Done."},
        {"Start", "Start"},
        {"Stop", "Stop"},
        {"msgConfirmEntryDeletion", "Are you sure you want to delete the selected results?"},
        {"titleConfirmEntryDeletion", "Confirm delete"},
        {"captionNewSearch", "New search"},
        {"captionFiles", " Files "},
        {"captionAdd", "Add..."},
        {"captionDelete", "Delete"},
        {"captionClear", "Clear"},
        {"captionSearchType", "Search type"},
        {"captionExtractDepth", "Extract depth"},
        {"captionOK", "OK"},
        {"captionCancel", "Cancel"},
        {"captionFilesItem", "Files..."},
        {"captionFoldersItem", "Folders..."},
        {"captionTidyLinks", "Tidy links"},
        {"captionRegion", "Region"},
    };
    // Together with the lookups below, the equal count catches an entry that has no row.
    EXPECT_EQ(MessageEntryNames().size(), std::size(cases));
    for (const auto& c : cases) {
        const std::string* entry = FindMessageEntry(c.name);
        // Ends the test on a missing name, before the null pointer is read.
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(*entry, c.text) << c.name;
    }
    // Names are matched by exact case, unlike the keys of the settings file; an unknown name gives
    // null.
    EXPECT_EQ(FindMessageEntry("msgdone"), nullptr);
    EXPECT_EQ(FindMessageEntry("nothing"), nullptr);
}

TEST(MessageTable, WritingByNameReachesTheTable) {
    // A copy, not a reference, so the write below leaves it alone. It is put back at the end
    // because the table is shared, and the test of the defaults expects "Done.".
    const std::string saved = Messages().msgDone;
    *FindMessageEntry("msgDone") = "Fertig.";
    EXPECT_EQ(Messages().msgDone, "Fertig.");
    Messages().msgDone = saved;
}

}  // namespace
}  // namespace velmora
