// The main window's part in the matches window: Enter or a double-click on a row shows that row's
// matches there, and closing it gives the focus back to the result list.
#include "ui/DialogSupport.h"
#include "ui/MatchesWindow.h"
#include "ui/Unit1.h"

void TFormMain::lvResultsOpenRow(int row) {
    if (row < 0 || row >= m_model->Size()) {
        return;
    }
    if (FormMatches == nullptr) {
        FormMatches = new MatchesWindow;
        velmora::PlaceOverOwner(*FormMatches, *this);
        connect(this, &QObject::destroyed, [form = FormMatches] { delete form; });
        connect(FormMatches, &MatchesWindow::Closed, this, [this] {
            activateWindow();
            lvResults->setFocus();
        });
    }
    FormMatches->ShowRow(m_model->Row(row));
}
