// The texts that the document framework and the message box show. The platform layer
// holds none of its own: the program installs them from its string table at start.
#pragma once

#include <string>

namespace platform {

struct FrameworkTexts {
    // Caption of every message box, and its button labels.
    std::string messageBoxTitle;
    std::string okButton;
    std::string cancelButton;
    std::string yesButton;
    std::string noButton;
    // The document template: window title, document name, new-document name, filter
    // name, extension, file type id and file type name, separated by line feeds.
    std::string documentTemplate;
    // The filter of all files that follows the configuration filter in file dialogs.
    std::string allFilesFilter;
    // The title of a document without a file.
    std::string untitled;
    // "%1" stands for the path; the reason follows on the next line.
    std::string cannotOpenFile;
    std::string cannotSaveFile;
    // The reason given when the path names a folder.
    std::string pathIsFolder;
    // Reasons of failed file operations where the system has no text in the user's
    // language (SystemErrorText).
    std::string noPermissionReason;
    std::string noSpaceReason;
    std::string noSuchFileReason;
    std::string readOnlyReason;
    // "%1" stands for the document title.
    std::string saveChangesQuestion;
};

// Replaces the texts in use.
void SetFrameworkTexts(FrameworkTexts texts);

// The texts in use (empty until SetFrameworkTexts).
const FrameworkTexts& Texts();

// pattern with its "%1" replaced by value.
std::string FillIn(const std::string& pattern, const std::string& value);

} // namespace platform
