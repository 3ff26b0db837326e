// The standard error box, and the guard that runs every handler body of a window: whatever the body
// throws ends the handler and is shown in that box, so that no exception ever reaches Qt's dispatch.
// Handlers are connected to their signals through that guard.
#pragma once

#include <QObject>
#include <exception>
#include <string>
#include <string_view>

class QWidget;

namespace velmora {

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

// Connects signal of sender to handler of owner, run through the guard with owner as the error box's
// owner.
template <class Owner, class Sender, class Signal>
void ConnectGuarded(Owner* owner, Sender* sender, Signal signal, void (Owner::*handler)()) {
    QObject::connect(sender, signal, owner,
                     [owner, handler] { RunGuarded(owner, [owner, handler] { (owner->*handler)(); }); });
}

}  // namespace velmora
