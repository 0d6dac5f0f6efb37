/*
 * Runs the screen for the six special codes, a master code and five maintenance codes, each in its
 * own rule-bound box. load shows the codes from the building's table. cmdWrite_Click checks the
 * shown codes, stores them and only then sends them. optTarvix_Click reads the codes from the
 * controller and shows them unless a reply was not understood. Each write and read is started and
 * recorded in the history. m_stored follows the codes last loaded from or stored into the
 * database. report and comparison both work from the codes currently shown.
 */
#include "specialcodes/frmspecialcodes.h"
#include "reports/reportflow.h"
#include "specialcodes/specialcodesreport.h"
#include "app/sessionstate.h"
#include "history/historyentry.h"
#include "db/buildingtables.h"
#include "link/frmconnect.h"
#include "specialcodes/specialcodescompare.h"
#include "specialcodes/specialcodeslink.h"
#include "specialcodes/specialcodesstore.h"
#include "ui/fieldrulebinder.h"
#include "ui/boxwidth.h"
#include "ui/busycursor.h"
#include "ui/dialogkeys.h"
#include "ui/seam.h"
#include "ui_frmSpecialCodes.h"

#include <QGuiApplication>

namespace specialcodes {

namespace {

} // namespace

frmSpecialCodes::frmSpecialCodes(QWidget *parent)
    : comm::ConnectedDataScreen(app::ScreenId::SpecialCodes, QStringLiteral("SpecialCodes"), parent),
      ui(new Ui::frmSpecialCodes)
{
    ui->setupUi(this);
    wireConnectedControls();
    // Every box gets its entry's key and length rule and a width fitted to that rule.
    for (int entry = 0; entry < kCodeCount; ++entry) {
        ui::bindFieldRule(box(entry), fieldRule(entry));
        ui::fitWidthToRule(box(entry), fieldRule(entry));
    }
    ui::pressButtonsOnEnter(this);
    connect(ui->cmdWrite, &QPushButton::clicked, this, &frmSpecialCodes::cmdWrite_Click);
    connect(ui->optTarvix, &QRadioButton::clicked, this, &frmSpecialCodes::optTarvix_Click);
}

frmSpecialCodes::~frmSpecialCodes() { delete ui; }

namespace {
// A write or read of the codes, as the line carries them.
void recordCodes(history::Direction direction, history::Result result, const Codes &codes)
{
    // A read is recorded in its write-message form as well, so both directions show the same text.
    comm::ConnectedDataScreen::recordInHistory(history::kCodes, direction, result, {writeMessage(codes)});
}
} // namespace

QLineEdit *frmSpecialCodes::box(int entry) const
{
    // Entry 0 is the master box and entries 1 to 5 are the maintenance boxes in order; `entry`
    // must lie in 0 to kCodeCount - 1, since the array is indexed without a check.
    const std::array<QLineEdit *, kCodeCount> boxes{ui->txtMaster,       ui->txtMaintenance1, ui->txtMaintenance2,
                                                    ui->txtMaintenance3, ui->txtMaintenance4, ui->txtMaintenance5};
    return boxes[entry];
}

Codes frmSpecialCodes::shownCodes() const
{
    Codes codes;
    for (int entry = 0; entry < kCodeCount; ++entry)
        codes[entry] = box(entry)->text();
    return codes;
}

void frmSpecialCodes::showCodes(const Codes &codes)
{
    for (int entry = 0; entry < kCodeCount; ++entry)
        box(entry)->setText(codes[entry]);
}

void frmSpecialCodes::load()
{
    app::SessionState &s = app::session();
    ui->lblLocationInfo->setText(s.BuildingName);
    loadConnectionState();
    // Any database error ends the program; m_stored is set only after the codes are shown, from
    // what the boxes then hold.
    try {
        s.openBuildingData(db::specialCodesTableName(s.BuildingName));
        showCodes(loadCodes(*s.ActiveRecordset));
        m_stored = shownCodes();
    } catch (const db::DbError &) {
        ui::criticalThenEnd(kNoDatabase);
    }
}

void frmSpecialCodes::cmdWrite_Click()
{
    const Codes codes = shownCodes();
    // A refused write moves the focus to the box of the refused entry, and nothing is stored.
    if (const std::optional<Refusal> refusal = checkCodes(codes)) {
        ui::notice(refusal->message);
        box(refusal->entry)->setFocus();
        return;
    }
    app::SessionState &s = app::session();
    bool verified = false;
    try {
        // Stored before anything is sent: the database holds the new codes
        // even when the controller does not acknowledge them.
        s.openBuildingData(db::specialCodesTableName(s.BuildingName));
        storeCodes(*s.ActiveDatabase, *s.ActiveRecordset, codes);
        m_stored = codes;
        // The busy cursor lives only for the try block, so it is gone before any notice appears.
        const ui::BusyCursor busy;
        comm::ControllerLink &line = comm::frmConnect::openLine();
        startInHistory(history::kCodes, history::Direction::Write);
        verified = sendCodes(line, codes);
    } catch (const db::ReadOnly &) {
        ui::notice(db::kReadOnlyText); // nothing was sent: the codes are stored first
        return;
    } catch (const db::DbError &) {
        ui::criticalThenEnd(kTransferError);
        return;
    } catch (const comm::LinkError &) {
        // The history gets the codes as sent, marked not responding, before the line is dropped
        // and the program ends.
        recordCodes(history::Direction::Write, history::Result::NotResponding, codes);
        comm::frmConnect::lineLost(false); // the program ends with its own message
        ui::criticalThenEnd(kTransferError);
        return;
    }
    // Once the program is ending, neither the history nor the notices are touched again.
    if (ui::seam().ending())
        return;
    recordCodes(history::Direction::Write, verified ? history::Result::Verified : history::Result::NotVerified, codes);
    if (!verified) {
        ui::notice(kNotVerified);
        return;
    }
    ui::notice(kTransferred);
    // After a verified write the screen is reloaded, so it shows what the database now holds.
    app::screens().reload(screenId());
}

void frmSpecialCodes::optTarvix_Click()
{
    Codes codes;
    int silent = 0;
    int misunderstood = 0;
    try {
        const ui::BusyCursor busy;
        comm::ControllerLink &line = comm::frmConnect::openLine();
        // The counters are read before and after, so only the silent and misunderstood exchanges
        // of this read are counted.
        const int silentBefore = line.silentExchanges();
        const int misunderstoodBefore = line.misunderstoodExchanges();
        startInHistory(history::kCodes, history::Direction::Read);
        codes = readCodes(line);
        silent = line.silentExchanges() - silentBefore;
        misunderstood = line.misunderstoodExchanges() - misunderstoodBefore;
    } catch (const comm::LinkError &) {
        // If the line failed, `codes` was never assigned, so the history records the empty default
        // codes.
        recordCodes(history::Direction::Read, history::Result::NotResponding, codes);
        lineFailed();
        return;
    }
    if (ui::seam().ending())
        return;
    // The result depends on how many exchanges were silent or not understood during this read.
    recordCodes(history::Direction::Read, history::readResult(silent, misunderstood), codes);
    if (misunderstood > 0) {
        // The fields keep what they showed: nothing of that reply is the controller's.
        ui::notice(kNotResponding);
        return;
    }
    // Codes from a read that was only partly silent are still shown, with empty entries where
    // nothing came back.
    showCodes(codes);
    readFilled();
}

reports::Report frmSpecialCodes::report() const
{
    // The source word of the report follows the database option, not where the shown codes came
    // from.
    return specialCodesReport(app::session().BuildingName, shownCodes(), ui->optDatabase->isChecked(),
                              QDate::currentDate());
}

reports::Comparison frmSpecialCodes::comparison() const
{
    app::SessionState &s = app::session();
    // The codes are loaded afresh from the table rather than taken from m_stored. A db::DbError is
    // not caught here and reaches the caller.
    s.openBuildingData(db::specialCodesTableName(s.BuildingName));
    return compareCodes(s.BuildingName, loadCodes(*s.ActiveRecordset), shownCodes());
}

} // namespace specialcodes
