/*
 * Binds the settings screen's boxes and radio buttons to a SettingsValues record and moves that
 * record between the building's settings table, the screen and the controller. load fills the
 * screen from the table and keeps a copy in m_stored, which hasUnsentEdits compares with what is
 * shown. A write validates the shown values, sends them and records the attempt in history. Only
 * when the controller acknowledges does it store them in the table and reload the screen. A read
 * fetches the settings in two blocks, filling the facility boxes after the first and the rest
 * after the second, and shows nothing more once a reply could not be understood.
 */
#include "settings/frmsettings.h"
#include "reports/reportflow.h"
#include "settings/settingscompare.h"
#include "settings/settingsreport.h"
#include "app/sessionstate.h"
#include "history/historyentry.h"
#include "db/buildingtables.h"
#include "link/frmconnect.h"
#include "settings/settingsstore.h"
#include "settings/settingswire.h"
#include "ui/fieldrulebinder.h"
#include "ui/boxwidth.h"
#include "ui/busycursor.h"
#include "ui/dialogkeys.h"
#include "ui/messages.h"
#include "ui/seam.h"
#include "ui_frmSettings.h"


namespace settings {

namespace {

using ui::kNoDatabase;
using ui::kNotVerified;
using ui::kTransferError;
using ui::kTransferred;

// The second read block covers every box except the facility code boxes, which the first block
// fills.
QStringList block2Boxes()
{
    QStringList boxes = boxNames();
    for (const QString &facility : facilityBoxNames())
        boxes.removeOne(facility);
    return boxes;
}

// A write or read of the settings, with their values as the line carries them.
void recordSettings(history::Direction direction, history::Result result, const SettingsValues &values)
{
    // The two write messages become the history entry's detail, so reads and writes are recorded
    // with their values in the same form.
    comm::ConnectedDataScreen::recordInHistory(history::kSettings, direction, result,
                                               {writeMessage1(values), writeMessage2(values)});
}

} // namespace

frmSettings::frmSettings(QWidget *parent)
    : comm::ConnectedDataScreen(app::ScreenId::Settings, QStringLiteral("Settings"), parent), ui(new Ui::frmSettings)
{
    ui->setupUi(this);
    wireConnectedControls();
    // Each box gets its field rule for typing and a width that fits the rule; the PBX number box
    // must also fit the kNoPbx text.
    for (const QString &name : boxNames()) {
        ui::bindFieldRule(box(name), boxRule(name));
        ui::fitWidthToRule(box(name), boxRule(name), name == kPbxNumberBox ? QStringList{kNoPbx} : QStringList{});
    }
    ui::pressButtonsOnEnter(this);
    connect(ui->cmdWrite, &QPushButton::clicked, this, &frmSettings::cmdWrite_Click);
    connect(ui->optTarvix, &QRadioButton::clicked, this, &frmSettings::optTarvix_Click);
}

frmSettings::~frmSettings() { delete ui; }

QLineEdit *frmSettings::box(const QString &name) const { return findChild<QLineEdit *>(name); }

SettingsValues frmSettings::shownValues() const
{
    SettingsValues values;
    for (const QString &name : boxNames())
        boxText(values, name) = box(name)->text();
    values.keylessEnabled = ui->optKeylessEnabled->isChecked();
    values.ringThruEnabled = ui->optRingThruEnabled->isChecked();
    values.emergencyEnabled = ui->opt911Enabled->isChecked();
    return values;
}

void frmSettings::showBoxes(const SettingsValues &values, const QStringList &boxes)
{
    for (const QString &name : boxes)
        box(name)->setText(boxText(values, name));
}

void frmSettings::fillBoxes(const SettingsValues &values, const QStringList &boxes)
{
    for (const QString &name : boxes) {
        // enforceLength returns the text the rule allows and, when the value broke the rule, a
        // message. With several such boxes, each message is shown in turn and the last of those
        // boxes keeps focus.
        const ui::LengthVerdict verdict = ui::enforceLength(boxRule(name), boxText(values, name));
        box(name)->setText(verdict.text);
        if (verdict.message) {
            ui::notice(*verdict.message);
            box(name)->setFocus();
        }
    }
}

void frmSettings::showSwitches(const SettingsValues &values)
{
    (values.keylessEnabled ? ui->optKeylessEnabled : ui->optKeylessDisabled)->setChecked(true);
    (values.ringThruEnabled ? ui->optRingThruEnabled : ui->optRingThruDisabled)->setChecked(true);
    (values.emergencyEnabled ? ui->opt911Enabled : ui->opt911Disabled)->setChecked(true);
}

void frmSettings::load()
{
    app::SessionState &s = app::session();
    ui->lblLocationInfo->setText(s.BuildingName);
    loadConnectionState();
    SettingsValues values;
    try {
        // A DbError from opening the table or loading the settings ends the program with
        // kNoDatabase, so the screen is never left half filled.
        s.openBuildingData(db::settingsTableName(s.BuildingName));
        values = loadSettings(*s.ActiveRecordset);
    } catch (const db::DbError &) {
        ui::criticalThenEnd(kNoDatabase);
        return;
    }
    showBoxes(values, boxNames());
    showSwitches(values);
    // m_stored is read back from the screen rather than copied from values, so hasUnsentEdits
    // compares what the boxes hold with what they held right after loading.
    m_stored = shownValues();
}

void frmSettings::cmdWrite_Click()
{
    const Validation checked = validate(shownValues());
    // The validated values are shown even when validation fails, so what validate changed is
    // visible before its message appears.
    showBoxes(checked.values, boxNames());
    if (checked.failure) {
        ui::notice(checked.failure->message);
        box(checked.failure->box)->setFocus();
        return;
    }

    app::SessionState &s = app::session();
    try {
        bool acknowledged = false;
        {
            const ui::BusyCursor busy;
            comm::ControllerLink &line = comm::frmConnect::openLine();
            startInHistory(history::kSettings, history::Direction::Write);
            acknowledged = sendSettings(line, checked.values);
            strSerialData = s.LastReply;
        }
        // If the program began ending during the exchange, nothing is recorded or shown.
        if (ui::seam().ending())
            return;
        recordSettings(history::Direction::Write,
                       acknowledged ? history::Result::Verified : history::Result::NotVerified, checked.values);
        // A send without acknowledgement is recorded as NotVerified and not stored, so the table
        // keeps its old values.
        if (!acknowledged) {
            ui::notice(kNotVerified);
            return;
        }
        // The table is opened again and the checked values, not the raw box text, are stored.
        s.openBuildingData(db::settingsTableName(s.BuildingName));
        storeSettings(*s.ActiveDatabase, *s.ActiveRecordset, checked.values);
        // The stored values become the new baseline for hasUnsentEdits.
        m_stored = shownValues();
    } catch (const comm::LinkError &) {
        recordSettings(history::Direction::Write, history::Result::NotResponding, checked.values);
        // The false passed to lineLost lets criticalThenEnd give the only message.
        comm::frmConnect::lineLost(false); // the program ends with its own message
        ui::criticalThenEnd(kTransferError);
        return;
    } catch (const db::ReadOnly &) {
        // The controller has them; this user may not keep them in the database.
        ui::notice(db::kReadOnlyText);
        return;
    } catch (const db::DbError &) {
        ui::criticalThenEnd(kTransferError);
        return;
    }
    ui::notice(kTransferred);
    // The reload shows the values as they now stand in the table.
    app::screens().reload(screenId());
}

void frmSettings::optTarvix_Click()
{
    SettingsValues values = shownValues();
    try {
        const ui::BusyCursor busy;
        comm::ControllerLink &line = comm::frmConnect::openLine();
        // The counters are taken before the read, so only this read's exchanges count;
        // misunderstood() turns true as soon as any of them came back in the wrong form.
        const int silentBefore = line.silentExchanges();
        const int misunderstoodBefore = line.misunderstoodExchanges();
        auto misunderstood = [&] { return line.misunderstoodExchanges() > misunderstoodBefore; };
        startInHistory(history::kSettings, history::Direction::Read);
        readBlock1(line, values);
        strSerialData = app::session().LastReply;
        if (ui::seam().ending())
            return;
        // Block 2 is requested only when block 1 was understood, and block 1's facility codes are
        // shown before it is.
        if (!misunderstood()) {
            fillBoxes(values, facilityBoxNames());
            readBlock2(line, values);
            strSerialData = app::session().LastReply;
            if (ui::seam().ending())
                return;
        }
        if (misunderstood()) {
            // Nothing of a reply in the wrong form is shown as the controller's; silence
            // before it (a late reply) is told as silence is, without a message.
            const history::Result result =
                history::readResult(line.silentExchanges() - silentBefore,
                                    line.misunderstoodExchanges() - misunderstoodBefore);
            // shownValues holds block 1's facility codes only when block 1 was understood; every
            // other box is as it was before the read.
            recordSettings(history::Direction::Read, result, shownValues());
            // Only a NotUnderstood result gets a message; other results from readResult, such as
            // silence before a late reply, are recorded without one.
            if (result == history::Result::NotUnderstood)
                ui::notice(ui::kNotResponding);
            return;
        }
        fillBoxes(values, block2Boxes());
        showSwitches(values);
        // For an understood read, the count of silent exchanges alone decides the recorded result.
        recordSettings(history::Direction::Read, history::readResult(line.silentExchanges() - silentBefore),
                       shownValues());
        readFilled();
    } catch (const comm::LinkError &) {
        // values may already hold what the blocks read before the line failed, and that is what
        // history records.
        recordSettings(history::Direction::Read, history::Result::NotResponding, values);
        lineFailed();
    }
}

// The settings report fills these.
reports::Report frmSettings::report() const
{
    // The optDatabase button decides whether the report names the database or the controller as
    // the source of the values.
    return settingsReport(app::session().BuildingName, shownValues(), ui->optDatabase->isChecked(),
                          QDate::currentDate());
}

reports::Comparison frmSettings::comparison() const
{
    app::SessionState &s = app::session();
    // The table is read afresh rather than taken from m_stored, so the comparison sets the stored
    // settings against what the boxes show now, unsaved edits included.
    s.openBuildingData(db::settingsTableName(s.BuildingName));
    return compareSettings(s.BuildingName, loadSettings(*s.ActiveRecordset), shownValues());
}

} // namespace settings
