// The standard error box, and the guard that runs every handler body of a window: whatever the body
// throws ends the handler and is shown in that box, so that no exception ever reaches Qt's dispatch.
#pragma once

#include <exception>
#include <string>
#include <string_view>

class QWidget;

namespace velmora {

// The application title: the window title, and the title of the standard error box.
inline constexpr std::string_view ApplicationTitle = "Velmora Link Extractor";

// The text the standard error box shows: the message, with a full stop appended when its last
// byte sorts after ".".
std::string StandardErrorText(std::string_view message);

// Shows the standard error box (error icon, OK, application title) owned by owner.
void ShowStandardError(QWidget* owner, std::string_view message);

// Runs body; an exception it throws is shown in the standard error box and swallowed.
// Returns whether the body ran to its end.
template <class Body>
bool RunGuarded(QWidget* owner, Body&& body) noexcept {
    try {
        body();
        return true;
    } catch (const std::exception& error) {
        ShowStandardError(owner, error.what());
    } catch (...) {
        ShowStandardError(owner, "Unknown error");
    }
    return false;
}

}  // namespace velmora
