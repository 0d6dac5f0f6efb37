/*
 * Transmits the building's tenant list between the database and the controller. load fills the
 * list from the building's record set and counts its rows into the session's RecordCount; Write
 * sends the first RecordCount lines, Write Changes sends only those that differ from the history's
 * last known state, and choosing the controller option reads records back into the list. Each
 * write or read runs inside a Transfer, which holds the busy cursor and the progress window for
 * its scope. Unless it ends the session, each one is then stored as a history entry, and the
 * changes offer is worked out again.
 */
#include "tenants/frmtransmittenants.h"
#include "app/sessionstate.h"
#include "history/historystore.h"
#include "link/exchange.h"
#include "link/frmconnect.h"
#include "reports/reportflow.h"
#include "tenants/frmprogress.h"
#include "tenants/tenantcompare.h"
#include "tenants/tenantheadings.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"
#include "tenants/tenantreport.h"
#include "tenants/tenanttransfer.h"
#include "ui/busycursor.h"
#include "ui/dialogkeys.h"
#include "ui/fixedfont.h"
#include "ui/messages.h"
#include "ui/seam.h"
#include "ui_frmTransmitTenants.h"

#include <QPointer>

namespace tenants {

namespace {

// The hourglass for as long as a transfer runs, and its progress window,
// whose Cancel is the only input the line's waits take meanwhile.
class Transfer {
public:
    // Reuses a progress window already shown for this id, else shows one; the line then lets that
    // window take input during its waits, so Cancel can be pressed.
    Transfer(app::ScreenId window, int total) : m_id(window), m_total(total)
    {
        m_window = app::screens().find<frmProgress>(window);
        if (!m_window)
            m_window = qobject_cast<frmProgress *>(app::screens().show(window));
        if (m_window)
            m_window->setTotal(total);
        if (comm::ControllerLink *line = comm::frmConnect::connectedLine())
            line->allowDuringWait(m_window);
    }
    // Undoes the constructor in reverse order: the line stops taking the window's input before the
    // window is unloaded. The busy cursor, the first member, is destroyed last.
    ~Transfer()
    {
        if (comm::ControllerLink *line = comm::frmConnect::connectedLine())
            line->allowDuringWait(nullptr);
        app::screens().unload(m_id);
    }
    // Keeps the count as well as showing it, so the cancelled message can say how far the transfer
    // got.
    void done(int count)
    {
        m_done = count;
        if (m_window)
            m_window->setDone(count);
    }
    // False once the window is gone, since the QPointer then reads null.
    bool cancelled() const { return m_window && m_window->cancelRequested(); }
    QString cancelledMessage() const { return transferCancelledMessage(m_done, m_total); }

private:
    ui::BusyCursor m_busy;
    QPointer<frmProgress> m_window;
    app::ScreenId m_id;
    int m_total = 0;
    int m_done = 0;
};

} // namespace

frmTransmitTenants::frmTransmitTenants(QWidget *parent)
    : comm::ConnectedDataScreen(app::ScreenId::TransmitTenants, QStringLiteral("Transmit"), parent,
                                QStringLiteral("Tenants")),
      ui(new Ui::frmTransmitTenants)
{
    ui->setupUi(this);
    // An equal-advance font keeps the fixed columns of each list line under their headings.
    ui->lstTenantList->setFont(ui::equalAdvanceFont(ui->lstTenantList->font()));
    ui::pressButtonsOnEnter(this);
    alignTenantHeadings(ui->lstTenantList, ui->layoutHeadings,
                        {ui->lblID, ui->lblName, ui->lblUnitNumber, ui->lblAccessCode, ui->lblPhoneNumber});
    wireConnectedControls();
    connect(ui->cmdWrite, &QPushButton::clicked, this, &frmTransmitTenants::cmdWrite_Click);
    connect(ui->cmdWriteChanges, &QPushButton::clicked, this, &frmTransmitTenants::cmdWriteChanges_Click);
    connect(ui->optTarvix, &QRadioButton::clicked, this, &frmTransmitTenants::optTarvix_Click);
    connect(ui->cmdSettings, &QPushButton::clicked, this, &frmTransmitTenants::cmdSettings_Click);
    connect(ui->cmdSpecialCodes, &QPushButton::clicked, this, &frmTransmitTenants::cmdSpecialCodes_Click);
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
        // Counted while filling, so RecordCount is the number of database rows; a write later
        // sends at most this many lines.
        s.RecordCount = 0;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
            ui->lstTenantList->addItem(TenantListLine(readTenantRow(rows)));
            ++s.RecordCount;
        }
        // Left on the first row for whoever uses the record set next.
        rows.moveFirst();
    } catch (const db::DbError &) {
        // Without the database the screen ends here, and the changes offer is never set up.
        ui::criticalThenEnd(ui::kNoDatabase);
        return;
    }
    updateChangesOffer();
}

void frmTransmitTenants::updateChangesOffer()
{
    app::SessionState &s = app::session();
    // Cleared first, so any failure below leaves the offer hidden.
    m_known.reset();
    // Offered only while the database option is checked and a database is open.
    if (ui->optDatabase->isChecked() && s.ActiveDatabase) {
        try {
            m_known = history::knownTenantState(history::HistoryStore(*s.ActiveDatabase).entries(s.BuildingName).entries);
        } catch (const db::DbError &) {
            // No readable history, no offer: the full write is still there.
        }
    }
    ui->cmdWriteChanges->setVisible(m_known.has_value());
    ui->lblChanges->setVisible(m_known.has_value());
    if (!m_known)
        return;
    // Only the first RecordCount lines are compared; with a known state of 30 lines and 32 rows,
    // records 30 and 31 always count as changed.
    const int changed = int(changedRecords(m_known->lines, listLines().mid(0, s.RecordCount)).size());
    ui->lblChanges->setText(history::changesOffer(*m_known, changed) + QLatin1Char('\n') + history::kKeypadWarning);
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
    QList<int> records;
    // Example: 40 database rows and a list of 25 lines read back give records 0 to 24.
    for (int record = 0; record < std::min<int>(app::session().RecordCount, lines.size()); ++record)
        records << record;
    writeAndRecord(lines, records, false);
}

void frmTransmitTenants::cmdWriteChanges_Click()
{
    // The button shows only with a known state; a click that comes anyway does nothing.
    if (!m_known)
        return;
    const QStringList lines = listLines().mid(0, app::session().RecordCount);
    writeAndRecord(lines, changedRecords(m_known->lines, lines), true);
}

void frmTransmitTenants::writeAndRecord(const QStringList &lines, const QList<int> &records, bool changesOnly)
{
    // Refused before the history hears of it: a write that never started is no entry.
    if (const std::optional<QString> refusal = writeRefusal(lines, records)) {
        ui::notice(*refusal);
        return;
    }
    RecordsWritten written;
    int acknowledged = 0;
    bool failed = false;
    QString cancelled;
    {
        // The inner scope ends the Transfer, closing its progress window and releasing the line's
        // waits, before any message is shown.
        Transfer transfer(app::ScreenId::Writing, int(records.size()));
        try {
            comm::ControllerLink &line = comm::frmConnect::openLine();
            // Marked as started only after openLine returns; an openLine failure still reaches the
            // entry below, as NotResponding.
            startInHistory(history::kTenants, history::Direction::Write);
            written = writeRecords(
                line, lines, records,
                [&](int done) {
                    // acknowledged keeps the last count reported, which the entry stores even when
                    // the write stops early.
                    acknowledged = done;
                    transfer.done(done);
                },
                [&transfer] { return transfer.cancelled(); });
        } catch (const comm::LinkError &) {
            failed = true;
        }
        // Read while the Transfer still exists, since its done count lives there.
        cancelled = transfer.cancelledMessage();
    }
    // An Ending outcome returns at once: no entry, no message, no new offer.
    if (!failed && written.outcome == WriteOutcome::Ending)
        return;
    if (!failed && written.outcome == WriteOutcome::Refused) {
        ui::notice(written.refusal); // nothing went out
        return;
    }

    app::SessionState &s = app::session();
    const bool verified = !failed && written.outcome == WriteOutcome::Verified;
    // A link error outranks every outcome; after it come Verified and Cancelled, and any other
    // outcome is NotVerified.
    const history::Result result = failed     ? history::Result::NotResponding
                                   : verified ? history::Result::Verified
                                   : written.outcome == WriteOutcome::Cancelled ? history::Result::Cancelled
                                                                                : history::Result::NotVerified;
    const history::Entry entry = history::tenantWriteEntry(s.BuildingName, comm::frmConnect::lineDescription(), lines,
                                                           records, changesOnly, result, acknowledged, m_known);
    recordInHistory(entry);

    // Only a verified changes-only write adds the sent count, such as "3 records were sent.".
    if (failed)
        lineFailed();
    else if (verified && changesOnly)
        ui::notice(ui::kTransferred + QLatin1Char('\n') + recordsSent(int(records.size())));
    else if (verified)
        ui::notice(ui::kTransferred);
    else if (written.outcome == WriteOutcome::NotVerified)
        ui::notice(ui::kNotVerified);
    else
        ui::notice(cancelled);
    // Recomputed from the history after the entry is recorded.
    updateChangesOffer();
}

void frmTransmitTenants::optTarvix_Click()
{
    app::SessionState &s = app::session();
    const int records = recordsToRead(s.UnitCount);
    ui->lstTenantList->clear();
    s.CurrentId = QStringLiteral("1");
    QStringList lines;
    bool failed = false;
    bool ending = false;
    QString cancelled;
    int silent = 0;
    int misunderstood = 0;
    {
        Transfer transfer(app::ScreenId::Reading, records);
        try {
            comm::ControllerLink &line = comm::frmConnect::openLine();
            // The line's counters run across exchanges, so only their differences over this read
            // are kept.
            const int silentBefore = line.silentExchanges();
            const int misunderstoodBefore = line.misunderstoodExchanges();
            startInHistory(history::kTenants, history::Direction::Read);
            // False from readTenantRecords means the session is ending; the screen then returns
            // without touching CurrentId or the history.
            ending = !readTenantRecords(
                line, records, lines,
                [&](int done) {
                    // Each progress step shows the line just appended, so the list grows as
                    // records arrive.
                    ui->lstTenantList->addItem(lines.last());
                    transfer.done(done);
                },
                [&transfer] { return transfer.cancelled(); });
            silent = line.silentExchanges() - silentBefore;
            misunderstood = line.misunderstoodExchanges() - misunderstoodBefore;
        } catch (const comm::LinkError &) {
            failed = true;
        }
        // A cancel pressed after the last record has arrived does not count as cancelled.
        if (transfer.cancelled() && lines.size() < records)
            cancelled = transfer.cancelledMessage();
    }
    if (ending)
        return;
    // One past the lines read: 12 lines give "13".
    s.CurrentId = QString::number(lines.size() + 1);
    const history::Entry entry = history::tenantReadEntry(
        s.BuildingName, comm::frmConnect::lineDescription(), lines,
        failed                 ? history::Result::NotResponding
        : !cancelled.isEmpty() ? history::Result::Cancelled
                               : history::readResult(silent, misunderstood));
    recordInHistory(entry);
    updateChangesOffer();
    if (failed)
        lineFailed();
    else if (entry.result == history::Result::NotUnderstood)
        ui::notice(ui::kNotResponding);
    else if (!cancelled.isEmpty())
        ui::notice(cancelled);
    else
        readFilled();
}

void frmTransmitTenants::cmdSettings_Click()
{
    // The next screen is shown before this one is unloaded.
    app::screens().show(app::ScreenId::Settings);
    app::screens().unload(app::ScreenId::TransmitTenants);
}

void frmTransmitTenants::cmdSpecialCodes_Click()
{
    app::screens().show(app::ScreenId::SpecialCodes);
    app::screens().unload(app::ScreenId::TransmitTenants);
}

reports::Report frmTransmitTenants::report() const
{
    // The report states whether the database option was checked.
    return tenantListReport(app::session().BuildingName, ui->optDatabase->isChecked(), listLines(),
                            QDate::currentDate());
}

reports::Comparison frmTransmitTenants::comparison() const
{
    app::SessionState &s = app::session();
    // The database side is read fresh from the table; the controller side is the list as it
    // stands.
    s.openBuildingData(s.BuildingName);
    return compareTenants(s.BuildingName, tenantListLines(*s.ActiveRecordset), listLines());
}

} // namespace tenants
