// The folder browser of the New Search dialog.
#pragma once

#include <optional>
#include <string>

class QWidget;

// The folder browser: a folder path (bytes) when the user confirmed one.
std::optional<std::string> ChooseFolder(QWidget* owner);
