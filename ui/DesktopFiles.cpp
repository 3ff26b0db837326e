/*
 * Passes files to the desktop as local file URLs, either to be opened or to be shown in their
 * folder. Showing is a D-Bus call whose reply arrives later through the event loop; without a bus,
 * or on an error reply, the containing folder is opened instead.
 */
#include "ui/DesktopFiles.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "fileio/Paths.h"

namespace {

// A path of the program's own (bytes, maybe relative) as a local file URL.
QUrl FileUrl(const std::string& path) {
    // Made absolute first, because a relative path has no meaning to another process.
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(velmora::FullPath(path))));
}

// How long the file manager may take to answer before the folder is opened instead.
constexpr int kAnswerMilliseconds = 5000;

}  // namespace

void OpenWithDesktop(const std::string& path) {
    QDesktopServices::openUrl(FileUrl(path));
}

void ShowInFileManager(const std::string& path, QObject* context) {
    const QUrl file = FileUrl(path);
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // The watcher is a child of context: if context is destroyed before the reply, the watcher
    // goes too and the fallback does not run.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerMilliseconds), context);
    // The folder is captured by value because this function has returned by the time the reply
    // comes.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [folder](QDBusPendingCallWatcher* done) {
        if (done->isError()) {
            QDesktopServices::openUrl(folder);
        }
        done->deleteLater();
    });
}
