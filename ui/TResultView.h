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

protected:
    bool viewportEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
};
