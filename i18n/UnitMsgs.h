// The process-wide table of replaceable texts: message-box texts and titles, status words, the
// Start/Stop captions and the captions of the New Search dialog. Only a language file writes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct MessageTable {
    // Message entries: a language key of the same name replaces each.
    std::string msgIsNotFileFolder = "\"%s\" is not a file/folder.";
    std::string titleErrorSummary = "Summary of errors";
    std::string msgConfirmDeletion = "Are you sure you want to delete the selected results?";
    std::string titleConfirmDeletion = "Confirm delete";
    std::string msgConfirmClear = "Are you sure you want to delete all results?";
    std::string titleConfirmClear = "Confirm clear";
    std::string msgNotFound = "No items were found.";
    std::string titleNotFound = "Not found";
    std::string msgWaiting = "Waiting...";
    std::string msgExtracting = "Extracting...";
    std::string msgDone = "Done.";
    std::string Start = "Start";
    std::string Stop = "Stop";

    // Fixed entries of the New Search dialog's Delete confirmation; no language key reaches them.
    std::string msgConfirmEntryDeletion = "Are you sure you want to delete the selected results?";
    std::string titleConfirmEntryDeletion = "Confirm delete";

    // Caption entries, copied into the New Search dialog each time it opens. They start with the
    // dialog's designed captions so that it is never unlabelled when no language file is found.
    std::string captionNewSearch = "New search";
    std::string captionFiles = " Files ";
    std::string captionAdd = "Add...";
    std::string captionDelete = "Delete";
    std::string captionClear = "Clear";
    std::string captionSearchType = "Search type";
    std::string captionExtractDepth = "Extract depth";
    std::string captionOK = "OK";
    std::string captionCancel = "Cancel";
    std::string captionFilesItem = "Files...";
    std::string captionFoldersItem = "Folders...";
    std::string captionTidyLinks = "Tidy links";
    std::string captionRegion = "Region";
};

// The one table of the process.
MessageTable& Messages();

// An entry of the table by its name ("msgDone", "captionOK", ...), or nullptr for an unknown name.
std::string* FindMessageEntry(std::string_view name);

// The names of all entries, in the order of the declaration above.
const std::vector<std::string_view>& MessageEntryNames();

}  // namespace velmora
