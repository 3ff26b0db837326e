/*
 * Offers one byte string in two clipboard formats, so that the pasting program can take the raw
 * bytes or valid UTF-8.
 */
#include "ui/ClipboardBytes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "ui/DisplayText.h"

void PutBytesOnClipboard(const std::string& bytes) {
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"), QByteArray::fromStdString(bytes));
    mime->setData(QStringLiteral("text/plain;charset=utf-8"), DisplayText(bytes).toUtf8());
    // The clipboard takes ownership of mime, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}
