// The matches window: the matches of one row of the result list, each with its line, column and
// the text around it, or each distinct match with its count; a filter narrows the list. From here
// the row's file opens in its application or shows in the file manager. It copies what it shows,
// so the row may change or go while the window is open.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "core/extraction.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class MatchesModel;

class MatchesWindow final : public QWidget {
    Q_OBJECT

public:
    // A window of its own, with no parent: the main window's shortcuts (Ctrl+A, Ctrl+C, Del...) must
    // not reach through to the result list while this window is active. It never keeps the program
    // running; its owner deletes it.
    MatchesWindow();

    // Shows the matches of row, or a sentence saying why there are none, and takes the focus.
    void ShowRow(const velmora::ResultRow& row);

    // Copies the texts of the selected matches to the clipboard, each followed by LF, bytes unchanged.
    void CopySelected();
    void OpenFile();
    void ShowInFolder();
    // Opens a Links view over the selected matches when several are selected, else over every match
    // the list shows.
    void CheckLinks();

    MatchesModel* Model() const { return m_model; }

signals:
    // The window was closed (Escape or its close box): the result list takes the focus back.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowSentence(const QString& sentence);
    void ShowTextTrouble();
    void cbMatchModeChange(int mode);
    // Calls visit with each selected row once, in ascending order.
    void ForEachSelectedRow(const std::function<void(int)>& visit) const;

    QLineEdit* edFilter = nullptr;
    QComboBox* cbMatchMode = nullptr;
    QPushButton* btnOpenFile = nullptr;
    QPushButton* btnShowInFolder = nullptr;
    QPushButton* btnCheckLinks = nullptr;
    QLabel* lblMatchesNote = nullptr;
    QTreeView* lvMatches = nullptr;
    MatchesModel* m_model = nullptr;
    std::string m_file;     // the file on disk: a member's archive
    std::string m_caption;  // the row's caption: a member's full name
};
