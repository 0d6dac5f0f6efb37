/*
 * Shows a modal list of what each building will be sent, with a Write button and Cancel, and
 * returns true only when Write was chosen.
 */
#include "fleet/frmwriteconfirm.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace fleet {

bool confirmWrite(const QStringList &lines, QWidget *owner)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("frmWriteConfirm"));
    dialog.setWindowTitle(QStringLiteral("Confirm Write to Many"));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstPlan"));
    list->addItems(lines);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("&Write"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("cmdGo"));
    buttons->addButton(QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    // The count is the number of lines, so the caller passes one line per building; for example,
    // three lines read "Each of these 3 building(s) is sent:".
    layout->addWidget(new QLabel(QStringLiteral("Each of these %1 building(s) is sent:").arg(lines.size()), &dialog));
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(560, 360);
    // exec runs its own event loop until Write accepts or Cancel or closing rejects; the dialog
    // lives on the stack and takes its child widgets with it on return.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace fleet
