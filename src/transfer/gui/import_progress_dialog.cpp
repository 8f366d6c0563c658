#include "transfer/gui/import_progress_dialog.h"

#include <QCoreApplication>

#include <cstdio>

#include "platform/framework_texts.h"
#include "res/strings.h"

namespace {

QString CountText(long stored) {
    char text[256];
    std::snprintf(text, sizeof text, res::LoadStr(res::str::ImportProgress).c_str(),
                  static_cast<int>(stored));
    return QString::fromUtf8(text);
}

} // namespace

namespace transfer {

CImportProgressDialog::CImportProgressDialog(QWidget* owner)
    : dialog(CountText(0), QString::fromStdString(platform::Texts().cancelButton), 0, kBarSteps,
             owner) {
    dialog.setWindowTitle(QString::fromStdString(res::LoadStr(res::str::ImportProgressTitle)));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    // The label grows with the count; a width for the longest keeps the window still.
    dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(CountText(99999999)) * 3 / 2);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [this] {
        cancel = true;
        dialog.setLabelText(QString::fromStdString(res::LoadStr(res::str::ImportCancelling)));
    });
    dialog.setValue(0);
    dialog.show();
}

void CImportProgressDialog::Show(const ImportProgress& progress) {
    if (!cancel) {
        dialog.setLabelText(CountText(progress.stored));
    }
    if (progress.fileBytes > 0) {
        dialog.setValue(static_cast<int>(progress.bytesRead * kBarSteps / progress.fileBytes));
    }
    QCoreApplication::processEvents();
}

} // namespace transfer
