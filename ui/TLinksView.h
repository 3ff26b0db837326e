// The Links view: the distinct links of the rows chosen in the main window, checked in the
// background and filled in as their verdicts come, with a progress bar, Stop, a filter by verdict,
// Copy and Save as CSV or JSON Lines.
#pragma once

#include <QItemSelection>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "check/DistinctLinks.h"
#include "check/LinkCheck.h"
#include "core/extraction.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTimer;
class QTreeView;
class TLinkModel;

class TLinksView final : public QWidget {
    Q_OBJECT

public:
    // Starts checking at once. Throws AppError when the check cannot be set up.
    TLinksView(velmora::DistinctLinks links, velmora::LinkCheckSettings settings, QWidget* parent);
    // Stops the check and waits for its thread.
    ~TLinksView() override;

    TLinkModel& Model() { return *m_model; }
    bool Finished() const { return m_finished; }

    void btnStopClick();
    void btnCopyClick();
    void btnSaveClick();
    void cbVerdictChange();
    void TimerResultsTimer();

private:
    void CreateControls();
    void StartCheck(std::vector<std::string> urls, velmora::LinkCheckSettings settings);
    void ShowProgress();

    TLinkModel* m_model = nullptr;
    QSortFilterProxyModel* m_filter = nullptr;
    QTreeView* lvLinks = nullptr;
    QComboBox* cbVerdict = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnSave = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* lblStatus = nullptr;
    QFileDialog* SaveDialog = nullptr;
    QTimer* TimerResults = nullptr;

    // The check runs on a thread of its own and hands its verdicts over here; the timer takes them.
    std::unique_ptr<velmora::LinkCheck> m_check;
    std::thread m_worker;
    std::mutex m_mutex;
    std::vector<std::pair<std::size_t, velmora::LinkResult>> m_arrived;
    std::string m_failure;  // why the check ended early or the cache could not be kept
    std::atomic<bool> m_workerDone{false};
    bool m_finished = false;
    bool m_stopped = false;
};

// Opens a Links view over the distinct links of the selected rows, or of all rows when none is
// selected. Throws AppError when the check cannot be set up.
TLinksView* OpenLinksView(QWidget* owner, const std::vector<velmora::ResultRow>& rows, const QItemSelection& selection);
