// Helpers for the window tests: answering modal dialogs and boxes from the event loop, and a main
// window whose settings live in a temporary folder.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "i18n/UnitMsgs.h"
#include "tests/core/TempDir.h"
#include "ui/Unit1.h"

namespace velmora::testing {

// Records the URLs the window asks the desktop to open: pass it with "Open" to
// QDesktopServices::setUrlHandler.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

// Runs action on the next modal widget of type T that becomes active, polling from the event loop,
// so that it also runs inside a dialog's or a box's own loop. Gives up after about ten seconds so
// that a box that never opens cannot answer a later one.
template <class T>
void WhenModalOpens(std::function<void(T*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, polls, action] {
        T* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (widget == nullptr || !widget->isVisible()) {
            if (++*polls > 1000) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        action(widget);
    });
    timer->start();
}

// What one message box showed.
struct BoxSeen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
};

// Answers the next message box with button, recording what it showed into seen.
inline void AnswerNextBox(QMessageBox::StandardButton button, std::shared_ptr<std::vector<BoxSeen>> seen) {
    WhenModalOpens<QMessageBox>([button, seen](QMessageBox* box) {
        seen->push_back({box->icon(), box->windowTitle(), box->text(), box->standardButtons(), box->textFormat()});
        box->button(button)->click();
    });
}

// Counts the message boxes shown while it lives, and closes each one, so that a box that should
// not have come does not hold the test.
class BoxCounter : public QObject {
public:
    BoxCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~BoxCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int shown = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* box = qobject_cast<QMessageBox*>(watched); box != nullptr && event->type() == QEvent::Show) {
            ++shown;
            QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        }
        return false;
    }
};

// Accepts the next file dialog with files typed into its name field (absolute paths, or names in
// its current folder).
inline void AcceptNextFileDialog(const QString& folder, const QStringList& names) {
    WhenModalOpens<QFileDialog>([folder, names](QFileDialog* dialog) {
        dialog->setDirectory(folder);
        QString typed;
        if (names.size() == 1) {
            typed = names.first();
        } else {
            for (const QString& name : names) {
                typed += QLatin1Char('"') + name + QStringLiteral("\" ");
            }
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        static_cast<QDialog*>(dialog)->accept();  // runs the file dialog's own checks
    });
}

inline void CancelNextFileDialog() {
    WhenModalOpens<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
}

inline QString Q(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A fresh temporary folder as the process's current folder while it lives, so that no english.lng
// lying around is found by accident.
class ScopedCurrentFolder {
public:
    ScopedCurrentFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(Q(m_folder.Path())); }
    ~ScopedCurrentFolder() { QDir::setCurrent(m_previous); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    TempDir m_folder;
    QString m_previous;
};

// A main window whose executable folder is a fresh temporary folder, with the message table back at
// its defaults (another test may have loaded a language file into it).
class FormFixture {
public:
    explicit FormFixture(const std::string& settingsText = {}) {
        Messages() = MessageTable{};
        if (!settingsText.empty()) {
            m_folder.Write("settings.ini", settingsText);
        }
        m_form = std::make_unique<TFormMain>(m_folder.Path());
    }
    ~FormFixture() { m_form.reset(); }

    TFormMain& Form() { return *m_form; }
    TFormMain* operator->() { return m_form.get(); }
    const TempDir& Folder() const { return m_folder; }
    // Destroys the window now, as the end of the program does.
    void Destroy() { m_form.reset(); }

    template <class T>
    T* Child(const char* name) {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }

private:
    TempDir m_folder;
    std::unique_ptr<TFormMain> m_form;
};

}  // namespace velmora::testing
