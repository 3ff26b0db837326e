/*
 * Couples two arrow buttons to a line edit: button clicks and the edit's Up and Down keys both go
 * through Step, which reads the edit's text, and SetPosition, which limits the number and writes
 * it back. Typed text is taken up only at the next step.
 */
#include "ui/TUpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

TUpDown::TUpDown(QLineEdit* associate, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_associate(associate), m_minimum(minimum), m_maximum(maximum), m_position(minimum) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        // Ignoring the height hint lets both buttons shrink to fit the edit's height.
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        button->setFixedWidth(16);
        button->setObjectName(arrow == Qt::UpArrow ? QStringLiteral("UpDown1Up") : QStringLiteral("UpDown1Down"));
        connect(button, &QToolButton::clicked, this, [this, step = delta] { Step(step); });
        layout->addWidget(button);
    }
    setFocusPolicy(Qt::NoFocus);
    // As tall as the edit it is attached to, the two arrows sharing the height.
    setFixedSize(16, m_associate->sizeHint().height());
    m_associate->installEventFilter(this);
    // Replaces whatever text the edit held before.
    SetPosition(minimum);
}

void TUpDown::SetPosition(int position) {
    // std::clamp needs m_minimum <= m_maximum.
    m_position = std::clamp(position, m_minimum, m_maximum);
    m_associate->setText(QString::number(m_position));
}

void TUpDown::Step(int delta) {
    // A number typed into the edit is where the next step starts from.
    bool isNumber = false;
    const int typed = m_associate->text().trimmed().toInt(&isNumber);
    // With a range of 0 to 100, a typed 250 counts as 100, so a step down gives 99; empty or
    // non-numeric text steps from m_position.
    const int from = isNumber ? std::clamp(typed, m_minimum, m_maximum) : m_position;
    SetPosition(from + delta);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_associate && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Consumes the key, so the edit itself never handles it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
