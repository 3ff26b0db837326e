#include "ui/DialogSupport.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <algorithm>

namespace velmora {

namespace {

void HideCompletionLists(QFileDialog* dialog) {
    for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
        if (QAbstractItemView* list = completer->popup(); list != nullptr && list->isVisible()) {
            list->hide();
        }
    }
}

}  // namespace

int RunFileDialog(QFileDialog& dialog) {
    const int result = dialog.exec();
    HideCompletionLists(&dialog);
    // The completer may still answer the typed text once the dialog has gone: look again when the
    // events of the closing have been handled.
    QTimer::singleShot(0, &dialog, [guard = QPointer<QFileDialog>(&dialog)] {
        if (guard) {
            HideCompletionLists(guard);
        }
    });
    return result;
}

void FitTextOnScreen(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = box.parentWidget() != nullptr ? box.parentWidget()->screen() : box.screen();
    if (label == nullptr || grid == nullptr || screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    const QFontMetrics metrics(label->font());
    const QString text = box.text();
    const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    // Half the screen for the text leaves room for the frame, the margins and the buttons.
    const int room = available.height() / 2;
    if (lines * metrics.lineSpacing() <= room) {
        return;
    }
    auto* area = new QPlainTextEdit(&box);
    area->setObjectName(QStringLiteral("edBoxText"));
    area->setReadOnly(true);
    area->setLineWrapMode(QPlainTextEdit::NoWrap);
    area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    area->setPlainText(text);
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // The box keeps to the width Qt gives a message box; longer lines scroll sideways.
    const int width = std::clamp(widest + area->verticalScrollBar()->sizeHint().width() + 2 * area->frameWidth() + 8,
                                 300, std::min(460, available.width() / 2));
    area->setMinimumSize(width, room);
    grid->replaceWidget(label, area);
    label->hide();
}

namespace {

// Replaces the translator kept in installed by one for locale from the files name_LANG.qm in folder;
// none is installed when there is no such file (English, the language of the source texts).
void ReplaceTranslator(QPointer<QTranslator>& installed, const QLocale& locale, const QString& name,
                       const QString& folder) {
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, name, QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;
    }
}

}  // namespace

namespace {

// Sets the window flags of a dialog on its native window as it is about to be mapped (the Show
// event comes before that), so that the window manager reads them with the window's first showing.
class PlainDialogFlags final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) {
            return false;
        }
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog == nullptr || !dialog->isWindow() || dialog->windowHandle() == nullptr) {
            return false;
        }
        constexpr Qt::WindowFlags kPlain =
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (dialog->windowHandle()->flags() != kPlain) {
            dialog->windowHandle()->setFlags(kPlain);
        }
        return false;
    }
};

}  // namespace

void PlaceOverOwner(QWidget& window, const QWidget& owner) {
    const QRect over = owner.window()->frameGeometry();
    window.move(over.center() - window.rect().center());
}

void KeepDialogsPlain() {
    static QPointer<PlainDialogFlags> installed;
    if (!installed) {
        installed = new PlainDialogFlags(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(installed);
    }
}

void InstallQtTranslations(const QString& localeName) {
    static QPointer<QTranslator> qtTexts;
    static QPointer<QTranslator> ownTexts;
    const QLocale locale = localeName.isEmpty() ? QLocale::system() : QLocale(localeName);
    ReplaceTranslator(qtTexts, locale, QStringLiteral("qt"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The program's own texts beyond the language file (hints, the Find dialog, ...), built into the
    // program; installing a translator tells every window to translate its texts again.
    ReplaceTranslator(ownTexts, locale, QStringLiteral("velmora"), QStringLiteral(":/i18n"));
}

}  // namespace velmora
