#include "ui/TFindDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);

    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    edFindText = new QLineEdit(this);
    edFindText->setObjectName(QStringLiteral("edFindText"));
    edFindText->setMinimumWidth(200);
    label->setBuddy(edFindText);

    btnFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* fields = new QHBoxLayout;
    fields->addWidget(label);
    fields->addWidget(edFindText, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnClose);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    layout->setAlignment(fields, Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnFindNext, &QPushButton::clicked, this, &TFindDialog::FindNext);
    // Escape and Close hide the dialog; it is not destroyed, so the text stays.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::FindText() const {
    return edFindText->text();
}

void TFindDialog::SetFindText(const QString& text) {
    edFindText->setText(text);
}
