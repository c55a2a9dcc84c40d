/*
 * Implements the Ui dialogs with Qt widgets. Each dialog is built and run inside a lambda handed
 * to onMainThread, which calls it directly on the GUI thread and otherwise queues it there,
 * blocking the caller until it returns. The file dialogs share setUpFileDialog, and every dialog
 * is parented by dialogParent so it appears over an open modal window.
 */
#include "platform/gui/QtUi.h"

#include "platform/gui/ChineseFileDetails.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>

namespace kvam {

namespace {

// Over the modal window when there is one (the wait window stays on top).
QWidget *dialogParent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The program's own file dialog, whatever the desktop offers: all its
// texts are then Chinese, the file details included.
void setUpFileDialog(QFileDialog &dialog, const QString &filter)
{
    // A proxy model only takes effect in Qt's own dialog, so the native one is switched off before
    // the proxy is set.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ChineseFileDetails(&dialog));
    dialog.setNameFilters(qtFiltersOf(filter));
}

template <typename Result, typename Fn>
Result onMainThread(Fn fn)
{
    // On the GUI thread a blocking queued call would wait on the thread that has to run it, so the
    // functor is called inline.
    if (QThread::currentThread() == qApp->thread())
        return fn();
    // Result must be default-constructible; it receives the functor's return value once the GUI
    // thread has run it.
    Result result{};
    QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection, &result);
    return result;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the enum's named members.
    return QMessageBox::NoIcon;
}

} // namespace

MsgAnswer QtUi::message(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons)
{
    return onMainThread<MsgAnswer>([=]() {
        QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, dialogParent());
        switch (buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Ok:
            return MsgAnswer::Ok;
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        // Escape or closing the window gives none of the buttons above. A Yes/No box reports this
        // as No, and the other boxes report it as Cancel.
        default:
            return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
        }
    });
}

QString QtUi::openFileName(const QString &filter)
{
    return onMainThread<QString>([=]() {
        QFileDialog dialog(dialogParent());
        setUpFileDialog(dialog, filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Cancelling, or accepting with nothing selected, yields an empty string.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    });
}

QString QtUi::saveFileName(const QString &filter, const QString &defaultSuffix)
{
    return onMainThread<QString>([=]() {
        QFileDialog dialog(dialogParent());
        setUpFileDialog(dialog, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        // No overwrite question is asked, so an existing file chosen here is returned as is.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    });
}

void QtUi::beep() { QApplication::beep(); }

QString QtUi::password(const QString &text, const QString &caption)
{
    return onMainThread<QString>([=]() {
        QInputDialog dialog(dialogParent());
        dialog.setWindowTitle(caption);
        dialog.setLabelText(text);
        // The entry is masked and the buttons are labelled in Chinese. Cancelling returns an empty
        // string, the same as accepting an empty entry.
        dialog.setTextEchoMode(QLineEdit::Password);
        dialog.setOkButtonText(QStringLiteral("确定"));
        dialog.setCancelButtonText(QStringLiteral("取消"));
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return dialog.textValue();
    });
}

} // namespace kvam
