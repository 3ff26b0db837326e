// The New Search dialog: the files and folders of a search, its search type and, for the two custom
// types, its text; whether links come tidy, and the country whose phone numbers are read. Created
// once, it keeps all of that from one search to the next.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/patterns.h"
#include "i18n/UnitMsgs.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QToolButton;
class TUpDown;

class TFormNewSearch final : public QDialog {
    Q_OBJECT

public:
    explicit TFormNewSearch(QWidget* parent = nullptr);

    // What a search reads from the dialog.
    std::vector<std::string> Entries() const;
    int SearchType() const;
    std::string CustomText() const;
    // Tidy links and the region, as the search takes them (the region in upper case).
    velmora::SearchChoices Choices() const;
    bool TidyLinks() const;
    void SetTidyLinks(bool tidy);
    // How deep a search looks inside compressed files and archives: the whole number from 0 to 100
    // that the field shows; any other text counts as 0.
    int ExtractDepth() const;

    // Appends entries (bytes) to the list, as the file dialog and the folder browser do.
    void AddEntries(const std::vector<std::string>& paths);
    // Copies the caption entries of the message table into the dialog.
    void ApplyCaptions(const velmora::MessageTable& messages);

    // Event handlers, named after the control and the event.
    void FormCreate();
    void btnAddClick();
    void Files1Click();
    void Folders1Click();
    void btnDeleteClick();
    void btnClearClick();
    void cbSearchTypeChange();

public:
    void setVisible(bool visible) override;
    // OK: a field that shows no depth shows 0 again, the depth the search takes. A region that no
    // country has keeps the dialog open with a message.
    void accept() override;

private:
    // The steps of building the dialog, in this order.
    void CreateFilesGroup();
    void CreateSearchControls();
    void CreateLayout();
    void CreateFileChoosers();
    void ConnectHandlers();

    bool Confirm(const std::string& text, const std::string& title);

    QGroupBox* gbFiles = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClear = nullptr;
    QListWidget* lbFiles = nullptr;
    QComboBox* cbSearchType = nullptr;
    QLineEdit* edSearchText = nullptr;
    QLineEdit* edExtractDepth = nullptr;
    QCheckBox* chkTidyLinks = nullptr;
    QLabel* lblRegion = nullptr;
    QLineEdit* edRegion = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    TUpDown* UpDown1 = nullptr;
    QLabel* lblSearchType = nullptr;
    QLabel* lblExtractDepth = nullptr;
    QMenu* pmFilesFolders = nullptr;
    QAction* Files1 = nullptr;
    QAction* Folders1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QString m_confirmedFilter;
    bool m_shownOnce = false;
};
