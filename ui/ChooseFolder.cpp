/*
 * Runs a modal folder dialog, Qt's own rather than the platform's, and turns its outcome into an
 * optional path: no value on cancel or an empty selection, otherwise the first folder selected.
 */
#include "ui/ChooseFolder.h"

#include <QFile>
#include <QFileDialog>

#include "ui/DialogSupport.h"

std::optional<std::string> ChooseFolder(QWidget* owner) {
    QFileDialog browser(owner, QStringLiteral("Choose folder"));
    browser.setObjectName(QStringLiteral("FolderBrowser"));
    browser.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    browser.setFileMode(QFileDialog::Directory);
    if (velmora::RunFileDialog(browser) != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = browser.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) {
        return std::nullopt;
    }
    // Encoded as file name bytes, the form file calls take.
    return QFile::encodeName(chosen.first()).toStdString();
}
