#include "ui/TResultView.h"

#include <QAccessible>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <limits>

TResultView::TResultView(QWidget* parent) : QTreeView(parent) {}

void TResultView::ShareColumnWidths() {
    const int columns = header()->count();
    if (columns == 0) {
        return;
    }
    const int width = viewport()->width();
    const int share = width / columns;
    for (int column = 0; column < columns; ++column) {
        header()->resizeSection(column, column == 0 ? share + width % columns : share);
    }
}

void TResultView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        emit RowOpened(currentIndex().row());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TResultView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        emit RowOpened(index.row());
    }
}

bool TResultView::viewportEvent(QEvent* event) {
    // The viewport changes size with the list, and also when a scroll bar comes or goes.
    const bool handled = QTreeView::viewportEvent(event);
    if (event->type() == QEvent::Resize) {
        ShareColumnWidths();
    }
    return handled;
}

TResultView::RowRange TResultView::RowsOnScreen() const {
    const QRect area = viewport()->rect();
    const QModelIndex first = indexAt(area.topLeft());
    const QModelIndex last = indexAt(QPoint(area.left(), area.bottom()));
    return {first.isValid() ? first.row() : 0, last.isValid() ? last.row() : std::numeric_limits<int>::max()};
}

void TResultView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    // A pass changes every row it searches, most of them off screen. Such a row needs no repaint: it
    // is painted afresh when it comes into view. Working out where it would be was most of what the
    // list did per row. Assistive technologies still hear of every change.
    if (!QAccessible::isActive() && topLeft.isValid() && bottomRight.isValid()) {
        const RowRange shown = RowsOnScreen();
        if (bottomRight.row() < shown.first || topLeft.row() > shown.last) {
            return;
        }
    }
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}
