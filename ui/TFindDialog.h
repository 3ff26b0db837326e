// The find dialog of the result list: a text field, Find Next and Close. It is modeless and lives as
// long as the main window; closing it only hides it, so its text is there again at the next use.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

class QLineEdit;
class QLabel;
class QPushButton;
class QTimer;

class TFindDialog final : public QDialog {
    Q_OBJECT

public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    // Places the whole window, its frame included, with its top-left corner at topLeft (screen
    // coordinates), also when it opens for the first time.
    void PlaceFrameAt(const QPoint& topLeft);

signals:
    // The user asked for the next row that holds the text.
    void FindNext();

protected:
    void changeEvent(QEvent* event) override;

private:
    // The dialog's texts in the interface language.
    void RetranslateUi();

    QLabel* lblFindWhat = nullptr;
    QLineEdit* edFindText = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnClose = nullptr;
    // Moves the window into place once the window manager has framed it.
    void PlaceFrameOnceKnown();

    QPoint m_frameTopLeft;
    QTimer* m_frameWatch = nullptr;
    static constexpr int kMostFramePolls = 50;  // a second of looking for the frame
    int m_framePolls = 0;
};
