// Handing a file to the desktop: opening it with the application the desktop picks for it, and
// showing it selected in the file manager.
#pragma once

#include <string>

class QObject;

// Opens the file (bytes of its path) the desktop's usual way, with its default application.
void OpenWithDesktop(const std::string& path);

// Asks the file manager, over the freedesktop FileManager1 interface of the session bus, to show
// the folder of the file with the file selected; where no file manager answers (no session bus, no
// such service, an error), the folder is opened the desktop's usual way instead. The answer is
// awaited without blocking; context owns the wait.
void ShowInFileManager(const std::string& path, QObject* context);
