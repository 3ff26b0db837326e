#include "ui/ErrorGuard.h"

#include <QMessageBox>
#include <QString>

#include "ui/ApplicationTitle.h"
#include "ui/DisplayText.h"

namespace velmora {

std::string StandardErrorText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        text += '.';
    }
    return text;
}

void ShowStandardError(QWidget* owner, std::string_view message) {
    const std::string text = StandardErrorText(message);
    // A box owned by a window not yet on the screen (an error while the main window is created)
    // would be placed by that hidden window; without it, the box opens centred on the screen.
    QWidget* const shownOwner = owner != nullptr && owner->isVisible() ? owner : nullptr;
    QMessageBox box(QMessageBox::Critical,
                    QString::fromUtf8(ApplicationTitle.data(), qsizetype(ApplicationTitle.size())), DisplayText(text),
                    QMessageBox::Ok, shownOwner);
    // The message may quote a file name, and a name may look like markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace velmora
