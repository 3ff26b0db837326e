// The find dialog of the result list: a text field, Find Next and Close. It is modeless and lives as
// long as the main window; closing it only hides it, so its text is there again at the next use.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class TFindDialog final : public QDialog {
    Q_OBJECT

public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);

signals:
    // The user asked for the next row that holds the text.
    void FindNext();

private:
    QLineEdit* edFindText = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnClose = nullptr;
};
