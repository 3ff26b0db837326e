#include "ui/TResultView.h"

#include <QEvent>
#include <QHeaderView>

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

bool TResultView::viewportEvent(QEvent* event) {
    // The viewport changes size with the list, and also when a scroll bar comes or goes.
    const bool handled = QTreeView::viewportEvent(event);
    if (event->type() == QEvent::Resize) {
        ShareColumnWidths();
    }
    return handled;
}
