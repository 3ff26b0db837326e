/*
 * Lets the user put together a new search: files and folders, a search type with its custom text
 * or region, an extract depth and the tidying of links. The constructor creates the controls, lays
 * them out, adds the choosers and then connects the handlers, since later steps use what earlier
 * ones made. Paths come in from the choosers through AddEntries, which keeps their exact bytes in
 * the list items, and go out through Entries. The other getters read the controls at the moment of
 * the call. OK leads to accept, which settles the depth and holds the dialog open while the region
 * is not accepted.
 */
#include "ui/Unit2.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/PhoneNumbers.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "ui/ChooseFolder.h"
#include "ui/DialogSupport.h"
#include "ui/DisplayText.h"
#include "ui/ErrorGuard.h"
#include "ui/TUpDown.h"

namespace {

// The filters of the file dialog, in the order the user sees them; "All files" is chosen at first.
const QStringList& FileFilters() {
    // CreateFileChoosers takes the starting filter with last(), so "All files" has to stay at the
    // end.
    static const QStringList filters{
        QStringLiteral("HTML Files (*.htm* *.shtm* *.mht)"),
        QStringLiteral("Server side scripts (*.cgi *.asp* *.php*)"),
        QStringLiteral("All files (*)"),
    };
    return filters;
}

QPushButton* MakeButton(QWidget* owner, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), owner);
    button->setObjectName(QString::fromLatin1(name));
    // Enter presses the button that has the focus; elsewhere it presses OK, the default button.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

TFormNewSearch::TFormNewSearch(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormNewSearch"));
    setWindowTitle(QStringLiteral("New search"));

    CreateFilesGroup();
    CreateSearchControls();
    CreateLayout();
    CreateFileChoosers();
    ConnectHandlers();

    resize(480, 324);
    setMinimumSize(480, 324);

    FormCreate();
    // Connected after the default type is set, which is no change of the user's.
    velmora::ConnectGuarded(this, cbSearchType, &QComboBox::currentIndexChanged, &TFormNewSearch::cbSearchTypeChange);
}

void TFormNewSearch::CreateFilesGroup() {
    gbFiles = new QGroupBox(QStringLiteral(" Files "), this);
    gbFiles->setObjectName(QStringLiteral("gbFiles"));
    btnAdd = MakeButton(gbFiles, "btnAdd", "Add...");
    btnDelete = MakeButton(gbFiles, "btnDelete", "Delete");
    btnClear = MakeButton(gbFiles, "btnClear", "Clear");
    lbFiles = new QListWidget(gbFiles);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    lbFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbFiles->setUniformItemSizes(true);

    auto* fileButtons = new QHBoxLayout;
    fileButtons->addStretch(1);
    for (QPushButton* button : {btnAdd, btnDelete, btnClear}) {
        fileButtons->addWidget(button);
    }
    auto* filesLayout = new QVBoxLayout(gbFiles);
    filesLayout->setContentsMargins(2, 4, 2, 2);
    filesLayout->addLayout(fileButtons);
    filesLayout->addWidget(lbFiles, 1);
}

void TFormNewSearch::CreateSearchControls() {
    cbSearchType = new QComboBox(this);
    cbSearchType->setObjectName(QStringLiteral("cbSearchType"));
    cbSearchType->setMaxVisibleItems(14);
    cbSearchType->setMinimumWidth(145);
    // The index of an entry serves as the search type itself: SearchType() returns it, and
    // DefaultSearchType and IsCustomSearchType work with the same number. The entries must
    // therefore stay in the order of SearchTypeTexts().
    for (const std::string_view text : velmora::SearchTypeTexts()) {
        cbSearchType->addItem(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    }
    edSearchText = new QLineEdit(this);
    edSearchText->setObjectName(QStringLiteral("edSearchText"));
    edSearchText->setMinimumWidth(145);
    // Hidden by hand, because cbSearchTypeChange is not connected yet when FormCreate sets the
    // default type. The region field stays visible to match.
    edSearchText->hide();
    edExtractDepth = new QLineEdit(QStringLiteral("0"), this);
    edExtractDepth->setObjectName(QStringLiteral("edExtractDepth"));
    edExtractDepth->setFixedWidth(49);
    // The upper limit is checked again in ExtractDepth(), which reads the text of the field and
    // not the position of UpDown1.
    UpDown1 = new TUpDown(edExtractDepth, 0, velmora::MaxExtractDepth, this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    chkTidyLinks = new QCheckBox(QStringLiteral("Tidy links"), this);
    chkTidyLinks->setObjectName(QStringLiteral("chkTidyLinks"));
    edRegion = new QLineEdit(QString::fromStdString(velmora::RegionOfLocale()), this);
    edRegion->setObjectName(QStringLiteral("edRegion"));
    edRegion->setFixedWidth(40);
    edRegion->setMaxLength(2);
    // The pattern lets through no letter, one or two, so half-typed input such as "D" is possible;
    // whether the code is a region is decided in accept(). The validator belongs to the field and
    // is deleted with it.
    edRegion->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]{0,2}")), edRegion));
    btnOK = MakeButton(this, "btnOK", "OK");
    btnOK->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", "Cancel");
    for (QPushButton* button : {btnOK, btnCancel}) {
        button->setMinimumWidth(75);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    lblSearchType = new QLabel(QStringLiteral("Search type"), this);
    lblSearchType->setObjectName(QStringLiteral("lblSearchType"));
    lblExtractDepth = new QLabel(QStringLiteral("Extract depth"), this);
    lblExtractDepth->setObjectName(QStringLiteral("lblExtractDepth"));
    lblRegion = new QLabel(QStringLiteral("Region"), this);
    lblRegion->setObjectName(QStringLiteral("lblRegion"));
    lblRegion->setBuddy(edRegion);
    for (QLabel* label : {lblSearchType, lblExtractDepth, lblRegion}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The captions are replaced later from the message table; as plain text, a "<" in them is
        // shown and not read as markup.
        label->setTextFormat(Qt::PlainText);
    }
}

void TFormNewSearch::CreateLayout() {
    // The group box takes every change of size; the search controls keep to the bottom left and
    // OK and Cancel to the bottom right.
    auto* depth = new QHBoxLayout;
    depth->setSpacing(0);
    depth->addWidget(edExtractDepth);
    depth->addWidget(UpDown1);
    depth->addStretch(1);
    auto* search = new QGridLayout;
    search->addWidget(lblSearchType, 0, 0);
    search->addWidget(cbSearchType, 0, 1);
    // The custom text and the region share the place beside the type: no type reads both.
    auto* region = new QHBoxLayout;
    region->addWidget(lblRegion);
    region->addWidget(edRegion);
    region->addStretch(1);
    search->addWidget(edSearchText, 0, 2);
    search->addLayout(region, 0, 2);
    // Column 3 is empty and takes the spare width, which pushes OK and Cancel in column 4 to the
    // right edge.
    search->setColumnStretch(3, 1);
    search->addWidget(btnOK, 0, 4);
    search->addWidget(lblExtractDepth, 1, 0);
    search->addLayout(depth, 1, 1);
    search->addWidget(chkTidyLinks, 1, 2);
    search->addWidget(btnCancel, 1, 4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(gbFiles, 1);
    layout->addLayout(search);

    // Each call links two controls, so the second of one call must be the first of the next for
    // the chain to hold. Hidden controls are passed over, so Tab reaches either the custom text or
    // the region.
    setTabOrder(btnAdd, btnDelete);
    setTabOrder(btnDelete, btnClear);
    setTabOrder(btnClear, lbFiles);
    setTabOrder(lbFiles, cbSearchType);
    setTabOrder(cbSearchType, edSearchText);
    setTabOrder(edSearchText, edRegion);
    setTabOrder(edRegion, edExtractDepth);
    setTabOrder(edExtractDepth, chkTidyLinks);
    setTabOrder(chkTidyLinks, btnOK);
    setTabOrder(btnOK, btnCancel);
}

void TFormNewSearch::CreateFileChoosers() {
    pmFilesFolders = new QMenu(this);
    pmFilesFolders->setObjectName(QStringLiteral("pmFilesFolders"));
    Files1 = pmFilesFolders->addAction(QStringLiteral("Files..."));
    Files1->setObjectName(QStringLiteral("Files1"));
    Folders1 = pmFilesFolders->addAction(QStringLiteral("Folders..."));
    Folders1->setObjectName(QStringLiteral("Folders1"));

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog1->setNameFilters(FileFilters());
    m_confirmedFilter = FileFilters().last();
}

void TFormNewSearch::ConnectHandlers() {
    const auto handle = [this](auto* sender, auto signal, void (TFormNewSearch::*handler)()) {
        velmora::ConnectGuarded(this, sender, signal, handler);
    };
    handle(btnAdd, &QPushButton::clicked, &TFormNewSearch::btnAddClick);
    handle(btnDelete, &QPushButton::clicked, &TFormNewSearch::btnDeleteClick);
    handle(btnClear, &QPushButton::clicked, &TFormNewSearch::btnClearClick);
    handle(Files1, &QAction::triggered, &TFormNewSearch::Files1Click);
    handle(Folders1, &QAction::triggered, &TFormNewSearch::Folders1Click);
    // accept is virtual, so this connection runs the accept() defined below, with its checks,
    // before the base version.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormNewSearch::FormCreate() {
    cbSearchType->setCurrentIndex(velmora::DefaultSearchType);
}

// Showing and hiding a widget both come through this virtual method, so one override serves
// show(), hide() and exec().
void TFormNewSearch::setVisible(bool visible) {
    // Centred on the desktop the first time; afterwards it opens where the user left it.
    if (visible && !m_shownOnce) {
        m_shownOnce = true;
        // The layout settles the size first, so that the size centred is the size shown.
        layout()->activate();
        const QScreen* desktop = screen();
        if (desktop != nullptr) {
            // The area spans the whole virtual desktop. On one of 1920 by 1080 that starts at 0,
            // 0, a 480 by 324 dialog goes to x = (1920 - 480) / 2 = 720 and y = (1080 - 324) / 2 =
            // 378. Left and top are added because a desktop need not start at zero.
            const QRect area = desktop->virtualGeometry();
            move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
        }
    }
    // The base call comes first, because showing the dialog makes Qt choose a focus of its own,
    // which the call below then replaces.
    QDialog::setVisible(visible);
    // Each opening starts at the first control in tab order. (Qt would give the focus to OK, the
    // default button, since that first control is a push button as well.)
    if (visible) {
        btnAdd->setFocus(Qt::TabFocusReason);
    }
}

// Returns the stored bytes and not the text in the list, which is made for display and need not
// turn back into the same path. The order of the list and any duplicates are kept.
std::vector<std::string> TFormNewSearch::Entries() const {
    std::vector<std::string> entries;
    entries.reserve(static_cast<size_t>(lbFiles->count()));
    for (int row = 0; row < lbFiles->count(); ++row) {
        entries.push_back(lbFiles->item(row)->data(Qt::UserRole).toByteArray().toStdString());
    }
    return entries;
}

int TFormNewSearch::SearchType() const {
    return cbSearchType->currentIndex();
}

// The bytes are in the local 8-bit encoding. The text is returned whatever the search type is,
// even while the field is hidden, so the caller has to look at the type as well.
std::string TFormNewSearch::CustomText() const {
    return edSearchText->text().toLocal8Bit().toStdString();
}

velmora::SearchChoices TFormNewSearch::Choices() const {
    return {TidyLinks(), velmora::NormalRegion(edRegion->text().toStdString())};
}

bool TFormNewSearch::TidyLinks() const {
    return chkTidyLinks->isChecked();
}

void TFormNewSearch::SetTidyLinks(bool tidy) {
    chkTidyLinks->setChecked(tidy);
}

// Turns the text into a depth from 0 to MaxExtractDepth, with 0 for whatever does not fit. A
// number above the limit also gives 0 and is not cut down to the limit.
int TFormNewSearch::ExtractDepth() const {
    const QString text = edExtractDepth->text();
    bool isNumber = !text.isEmpty();
    for (const QChar c : text) {
        // The digits are checked by hand because toInt would also take a sign or blanks, as in
        // "+5".
        isNumber = isNumber && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    // toInt writes its success back into isNumber, so digits too many for an int, such as
    // "99999999999", end as 0 as well.
    const int depth = isNumber ? text.toInt(&isNumber) : 0;
    return isNumber && depth <= velmora::MaxExtractDepth ? depth : 0;
}

void TFormNewSearch::accept() {
    // Sets the position from the checked depth, so that an entry such as "abc" counts as 0 from
    // here on.
    UpDown1->SetPosition(ExtractDepth());
    const std::string region = edRegion->text().toStdString();
    if (!velmora::IsPhoneRegion(region)) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QStringLiteral("\"%1\" is no region of phone numbers. Give a country code such as DE, or "
                                       "leave the field empty.")
                            .arg(QString::fromStdString(velmora::NormalRegion(region))),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        edRegion->setFocus();
        // Returning without the call of QDialog::accept keeps the dialog open, so the user can
        // correct the region.
        return;
    }
    edRegion->setText(QString::fromStdString(velmora::NormalRegion(region)));
    QDialog::accept();
}

void TFormNewSearch::AddEntries(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        auto* item = new QListWidgetItem(DisplayText(path));
        // Kept beside the display text for Entries() to hand back unchanged. New paths are not
        // compared with those in the list, so one added twice stands there twice.
        item->setData(Qt::UserRole, QByteArray::fromStdString(path));
        lbFiles->addItem(item);
    }
}

// Replaces the captions given while the controls were built and touches no value the user has
// entered, so it can run again when the texts change.
void TFormNewSearch::ApplyCaptions(const velmora::MessageTable& messages) {
    // The entry is also a menu caption, whose access-key marker a title does not show.
    setWindowTitle(TextWithoutAccessMarkers(DisplayText(messages.captionNewSearch)));
    gbFiles->setTitle(DisplayText(messages.captionFiles));
    btnAdd->setText(DisplayText(messages.captionAdd));
    btnDelete->setText(DisplayText(messages.captionDelete));
    btnClear->setText(DisplayText(messages.captionClear));
    lblSearchType->setText(DisplayText(messages.captionSearchType));
    lblExtractDepth->setText(DisplayText(messages.captionExtractDepth));
    chkTidyLinks->setText(DisplayText(messages.captionTidyLinks));
    lblRegion->setText(DisplayText(messages.captionRegion));
    btnOK->setText(DisplayText(messages.captionOK));
    btnCancel->setText(DisplayText(messages.captionCancel));
    Files1->setText(DisplayText(messages.captionFilesItem));
    Folders1->setText(DisplayText(messages.captionFoldersItem));
}

void TFormNewSearch::btnAddClick() {
    // Opens the menu at the lower left corner of the button. popup() returns at once; the choice
    // arrives later through Files1Click or Folders1Click.
    pmFilesFolders->popup(btnAdd->mapToGlobal(QPoint(0, btnAdd->height())));
}

void TFormNewSearch::Files1Click() {
    // The dialog object is reused and could keep a filter picked before a Cancel. Someone who
    // switches to HTML files and then cancels finds the last confirmed filter again next time.
    OpenDialog1->selectNameFilter(m_confirmedFilter);
    if (velmora::RunFileDialog(*OpenDialog1) != QDialog::Accepted) {
        return;
    }
    m_confirmedFilter = OpenDialog1->selectedNameFilter();
    std::vector<std::string> paths;
    for (const QString& file : OpenDialog1->selectedFiles()) {
        paths.push_back(QFile::encodeName(file).toStdString());
    }
    AddEntries(paths);
}

void TFormNewSearch::Folders1Click() {
    if (const std::optional<std::string> folder = ChooseFolder(this)) {
        AddEntries({*folder});
    }
}

bool TFormNewSearch::Confirm(const std::string& text, const std::string& title) {
    QMessageBox box(QMessageBox::Question, DisplayText(title), DisplayText(text), QMessageBox::Yes | QMessageBox::No,
                    this);
    // Texts from a language file are shown exactly as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    // Yes is the one answer that counts; closing the box is taken as No.
    return box.exec() == QMessageBox::Yes;
}

void TFormNewSearch::btnDeleteClick() {
    const velmora::MessageTable& messages = velmora::Messages();
    if (!Confirm(messages.msgConfirmEntryDeletion, messages.titleConfirmEntryDeletion)) {
        return;
    }
    // Runs from the last row to the first, since taking a row out renumbers those after it. Going
    // forward with rows 1 and 2 selected, removing row 1 would turn row 2 into row 1, and the loop
    // would step past it.
    for (int row = lbFiles->count() - 1; row >= 0; --row) {
        if (lbFiles->item(row)->isSelected()) {
            // takeItem ends the list's ownership of the item, so it has to be deleted here.
            delete lbFiles->takeItem(row);
        }
    }
}

void TFormNewSearch::btnClearClick() {
    const velmora::MessageTable& messages = velmora::Messages();
    if (Confirm(messages.msgConfirmClear, messages.titleConfirmClear)) {
        lbFiles->clear();
    }
}

// The custom text and the region share one cell of the grid, so one is hidden whenever the other
// is shown. Hiding leaves the contents alone: a text typed earlier is back when the custom type is
// chosen again.
void TFormNewSearch::cbSearchTypeChange() {
    const bool custom = velmora::IsCustomSearchType(cbSearchType->currentIndex());
    edSearchText->setVisible(custom);
    lblRegion->setVisible(!custom);
    edRegion->setVisible(!custom);
}
