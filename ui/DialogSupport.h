// What every window of the program asks of Qt's dialogs and boxes on a Linux desktop: file dialogs
// that leave nothing behind, boxes that fit on the screen, and Qt's own texts in the user's language.
#pragma once

#include <QString>

class QWidget;

class QFileDialog;
class QMessageBox;

namespace velmora {

// Runs dialog modally and returns its result. A completion list that was open when the user
// confirmed a typed name with Enter is closed with the dialog, so that it neither stays on screen
// nor takes the next key.
int RunFileDialog(QFileDialog& dialog);

// A box whose text would not fit on its screen shows the text in a scrollable, selectable text area
// of a height the screen holds instead; its title, icon and buttons stay. Call before showing it.
void FitTextOnScreen(QMessageBox& box);

// Loads Qt's own translations (standard buttons, file dialogs, key names) and the program's own
// (the texts beyond the language file) for the locale named (such as "de"), or for the system's
// locale when the name is empty, in place of any loaded before.
void InstallQtTranslations(const QString& localeName);

// Makes every dialog and message box of the application a plain owned window: title and close
// button, no minimise or maximise, as window managers treat a dialog that belongs to its owner
// (Qt owns a dialog by its parent window: transient, centred on it, kept above it). Call once.
void KeepDialogsPlain();

// Moves a window of its own (not a dialog, which Qt places) so that it opens centred over owner's
// window, rather than wherever the window manager finds room. Call before its first show.
void PlaceOverOwner(QWidget& window, const QWidget& owner);

}  // namespace velmora
