// The up-down spinner beside the extract depth of the New Search dialog.
#pragma once

#include <QWidget>

class QLineEdit;

// A small up-down spinner beside an edit: shows its position, 0 to 100, in the edit, and steps with
// its arrows or with the arrow keys while the edit has the focus.
class TUpDown final : public QWidget {
    Q_OBJECT

public:
    TUpDown(QLineEdit* associate, int minimum, int maximum, QWidget* parent = nullptr);

    int Position() const { return m_position; }
    void SetPosition(int position);
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_associate;
    int m_minimum;
    int m_maximum;
    int m_position;
};
