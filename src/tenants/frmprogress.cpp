#include "tenants/frmprogress.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tenants {

frmProgress::frmProgress(app::ScreenId id, const QString &caption, const QString &doing, QWidget *parent)
    : app::Screen(id, parent), m_label(new QLabel(doing)), m_bar(new QProgressBar)
{
    setObjectName(id == app::ScreenId::Writing ? QStringLiteral("frmWriting") : QStringLiteral("frmReading"));
    setWindowTitle(caption);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    setCentralWidget(central);
    m_bar->setMinimumWidth(320);
}

void frmProgress::setTotal(int total)
{
    m_bar->setRange(0, total);
    m_bar->setValue(0);
}

void frmProgress::setDone(int done) { m_bar->setValue(done); }

} // namespace tenants
