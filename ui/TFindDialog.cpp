#include "ui/TFindDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindDialog1"));
    setModal(false);

    lblFindWhat = new QLabel(this);
    edFindText = new QLineEdit(this);
    edFindText->setObjectName(QStringLiteral("edFindText"));
    edFindText->setMinimumWidth(200);
    lblFindWhat->setBuddy(edFindText);

    btnFindNext = new QPushButton(this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setDefault(true);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    RetranslateUi();

    auto* fields = new QHBoxLayout;
    fields->addWidget(lblFindWhat);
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

    m_frameWatch = new QTimer(this);
    m_frameWatch->setInterval(20);
    connect(m_frameWatch, &QTimer::timeout, this, &TFindDialog::PlaceFrameOnceKnown);

    connect(btnFindNext, &QPushButton::clicked, this, &TFindDialog::FindNext);
    // Escape and Close hide the dialog; it is not destroyed, so the text stays.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFindDialog::RetranslateUi() {
    setWindowTitle(tr("Find"));
    lblFindWhat->setText(tr("Fi&nd what:"));
    btnFindNext->setText(tr("&Find Next"));
    btnClose->setText(tr("Close"));
}

void TFindDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
    }
    QDialog::changeEvent(event);
}

QString TFindDialog::FindText() const {
    return edFindText->text();
}

void TFindDialog::SetFindText(const QString& text) {
    edFindText->setText(text);
}

void TFindDialog::PlaceFrameAt(const QPoint& topLeft) {
    m_frameTopLeft = topLeft;
    move(topLeft);
    if (isVisible()) {
        return;
    }
    // Until the window manager has framed a window, Qt cannot know the frame, and the window opens
    // with its client area where the frame belongs. The frame comes a moment after the window is
    // shown, and nothing tells the window: look for it until it is there, then move the whole
    // window into its place.
    m_framePolls = 0;
    m_frameWatch->start();
}

void TFindDialog::PlaceFrameOnceKnown() {
    // The window manager may still place the framed window after the frame is known: the watch goes
    // on a few rounds more and puts the window back each time it finds it elsewhere.
    constexpr int kRoundsAfterFrame = 10;
    const QWindow* window = windowHandle();
    const bool frameKnown = window != nullptr && !window->frameMargins().isNull();
    if (frameKnown && m_framePolls < kMostFramePolls) {
        m_framePolls = kMostFramePolls;
    }
    if (++m_framePolls >= kMostFramePolls + kRoundsAfterFrame || !isVisible()) {
        m_frameWatch->stop();
    }
    if (frameKnown && frameGeometry().topLeft() != m_frameTopLeft) {
        move(m_frameTopLeft);
    }
}
