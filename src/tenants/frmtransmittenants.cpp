#include "tenants/frmtransmittenants.h"
#include "app/numericreading.h"
#include "app/sessionstate.h"
#include "link/exchange.h"
#include "link/frmconnect.h"
#include "reports/reportflow.h"
#include "tenants/frmprogress.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"
#include "tenants/tenantreport.h"
#include "ui/seam.h"
#include "ui_frmTransmitTenants.h"

#include <QApplication>

namespace tenants {

namespace {

constexpr int kMostRecords = 250;

// The hourglass for as long as a transfer runs, and its progress window.
class Transfer {
public:
    Transfer(app::ScreenId window, int total)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_window = app::screens().find<frmProgress>(window);
        if (!m_window)
            m_window = qobject_cast<frmProgress *>(app::screens().show(window));
        m_id = window;
        if (m_window)
            m_window->setTotal(total);
    }
    ~Transfer()
    {
        app::screens().unload(m_id);
        QApplication::restoreOverrideCursor();
    }
    void done(int count)
    {
        if (m_window)
            m_window->setDone(count);
    }

private:
    frmProgress *m_window = nullptr;
    app::ScreenId m_id;
};

comm::ControllerLink &openLine()
{
    comm::ControllerLink *line = comm::frmConnect::connectedLine();
    if (!line || !line->IsOpen())
        throw comm::LinkError("not connected");
    return *line;
}

void lineFailed()
{
    ui::notice(QStringLiteral("The Tarvix is not responding"));
    if (comm::ControllerLink *line = comm::frmConnect::connectedLine())
        line->Close();
}

} // namespace

frmTransmitTenants::frmTransmitTenants(QWidget *parent)
    : comm::ConnectedDataScreen(app::ScreenId::TransmitTenants, QStringLiteral("Transmit"), parent,
                                QStringLiteral("Tenants")),
      ui(new Ui::frmTransmitTenants)
{
    ui->setupUi(this);
    wireConnectedControls();
    connect(ui->cmdWrite, &QPushButton::clicked, this, &frmTransmitTenants::cmdWrite_Click);
    connect(ui->optTarvix, &QRadioButton::clicked, this, &frmTransmitTenants::optTarvix_Click);
    connect(ui->cmdSettings, &QPushButton::clicked, this, &frmTransmitTenants::cmdSettings_Click);
    connect(ui->cmdSpecialCodes, &QPushButton::clicked, this, &frmTransmitTenants::cmdSpecialCodes_Click);
    connect(ui->mnuFileOpen, &QAction::triggered, this, &frmTransmitTenants::mnuFileOpen_Click);
    connect(ui->mnuFileSave, &QAction::triggered, this, &frmTransmitTenants::mnuFileSave_Click);
    connect(ui->mnuFileSaveAs, &QAction::triggered, this, &frmTransmitTenants::mnuFileSaveAs_Click);
    connect(ui->mnuFilePrint, &QAction::triggered, this, &frmTransmitTenants::mnuFilePrint_Click);
}

frmTransmitTenants::~frmTransmitTenants() { delete ui; }

void frmTransmitTenants::load()
{
    loadConnectionState();
    app::SessionState &s = app::session();
    ui->lblLocationInfo->setText(s.BuildingName);
    ui->lstTenantList->clear();
    try {
        s.openBuildingData(s.BuildingName);
        db::Recordset &rows = *s.ActiveRecordset;
        s.RecordCount = 0;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
            ui->lstTenantList->addItem(TenantListLine(readTenantRow(rows)));
            ++s.RecordCount;
        }
        rows.moveFirst();
    } catch (const db::DbError &) {
        ui::critical(QStringLiteral("No Data Base Available"));
        ui::seam().endProgram();
    }
}

QStringList frmTransmitTenants::listLines() const
{
    QStringList lines;
    for (int i = 0; i < ui->lstTenantList->count(); ++i)
        lines << ui->lstTenantList->item(i)->text();
    return lines;
}

void frmTransmitTenants::cmdWrite_Click()
{
    if (ui->optTarvix->isChecked())
        ui::notice(QStringLiteral("The Data Base will not be updated."));
    // A list read back from the controller may be shorter than the database's: it ends the write.
    const QStringList lines = listLines();
    const int records = std::min<int>(app::session().RecordCount, lines.size());
    QString outcome = QStringLiteral("Your data was transferred successfully");
    {
        Transfer transfer(app::ScreenId::Writing, records);
        try {
            comm::ControllerLink &line = openLine();
            for (int record = 0; record < records; ++record) {
                const QString reply = comm::exchange(line, tenantWriteMessage(record, lines[record]), 3);
                if (ui::seam().ending())
                    return;
                if (reply != comm::kAcknowledgement) {
                    outcome = QStringLiteral("The Tarvix did not verify that your transmission was successful");
                    break;
                }
                transfer.done(record + 1);
            }
        } catch (const comm::LinkError &) {
            outcome.clear();
        }
    }
    if (outcome.isEmpty())
        lineFailed();
    else
        ui::notice(outcome);
}

void frmTransmitTenants::optTarvix_Click()
{
    app::SessionState &s = app::session();
    // Past 250 the controller has no records; a count that is not positive reads them all.
    const int records = s.UnitCount > 0 ? std::min<int>(s.UnitCount, kMostRecords) : kMostRecords;
    ui->lstTenantList->clear();
    s.CurrentId = QStringLiteral("1");
    bool failed = false;
    {
        Transfer transfer(app::ScreenId::Reading, records);
        try {
            comm::ControllerLink &line = openLine();
            for (int record = 0; record < records; ++record) {
                const QString reply = comm::exchange(line, tenantReadRequest(record), tenantReplyLength(record));
                if (ui::seam().ending())
                    return;
                ui->lstTenantList->addItem(lineOfTenantReply(s.CurrentId, record, reply));
                s.CurrentId = QString::number(qint64(app::valueOf(s.CurrentId)) + 1);
                transfer.done(record + 1);
            }
        } catch (const comm::LinkError &) {
            failed = true;
        }
    }
    if (failed)
        lineFailed();
}

void frmTransmitTenants::cmdSettings_Click()
{
    app::screens().show(app::ScreenId::Settings);
    app::screens().unload(app::ScreenId::TransmitTenants);
}

void frmTransmitTenants::cmdSpecialCodes_Click()
{
    app::screens().show(app::ScreenId::SpecialCodes);
    app::screens().unload(app::ScreenId::TransmitTenants);
}

namespace {
reports::Report reportOf(const QString &building, bool fromDatabase, const QStringList &lines)
{
    const QString source = reports::sourceWord(fromDatabase);
    return tenantReport(building, QStringLiteral("Tenant List: ") + source, source, lines, QDate::currentDate());
}
} // namespace

void frmTransmitTenants::mnuFileOpen_Click() { reports::open(); }

void frmTransmitTenants::mnuFileSave_Click()
{
    reports::save(reportOf(app::session().BuildingName, ui->optDatabase->isChecked(), listLines()));
}

void frmTransmitTenants::mnuFileSaveAs_Click()
{
    reports::saveAs(reportOf(app::session().BuildingName, ui->optDatabase->isChecked(), listLines()));
}

void frmTransmitTenants::mnuFilePrint_Click()
{
    reports::print(reportOf(app::session().BuildingName, ui->optDatabase->isChecked(), listLines()));
}

} // namespace tenants
