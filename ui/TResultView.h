// The result list of the main window.
#pragma once

#include <QTreeView>

// The result list, which sizes its columns to share its width.
class TResultView final : public QTreeView {
    Q_OBJECT

public:
    explicit TResultView(QWidget* parent = nullptr);

    // Shares the viewport's width equally among the columns, the first one taking the remainder.
    void ShareColumnWidths();

    // The rows from first to last (both included) may be on screen: first is 0 when no row is at the
    // top of the viewport, last the largest int when no row is at its bottom.
    struct RowRange {
        int first = 0;
        int last = 0;
        bool Holds(int row) const { return row >= first && row <= last; }
    };
    RowRange RowsOnScreen() const;

signals:
    // Enter on the current row, or a double-click on a row: the user wants to look into it.
    void RowOpened(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
};
