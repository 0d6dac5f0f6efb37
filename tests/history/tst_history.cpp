// The programming history's entries as tables: the result texts, the lines
// and CSV rows, the controller's known tenant state and the state a partial
// write leaves; the store on a real database file, and the History window.
#include "history/frmhistory.h"
#include "history/historyentry.h"
#include "history/historystore.h"
#include "support/appfixture.h"
#include "db/recordset.h"
#include "tenants/tenantcompare.h"
#include "tenants/tenantline.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>

using history::Direction;
using history::Entry;
using history::Result;

// Tests the programming history from its entry functions up: how each result reads in text, list
// lines and CSV rows, how the newest usable entry yields the controller's known tenant list, and
// how a partial write narrows what the next changes-only write must send. It then runs
// HistoryStore on a real database from the application fixture, covering a table made before the
// User and Role columns, a transfer stored at its start and replaced at its end, and rows damaged
// from outside. Last, the History window lists, filters and saves the same entries. Entry is
// registered as a metatype so data-driven rows can carry whole entries.
Q_DECLARE_METATYPE(Entry)

namespace {

// The time every entry defaults to; held in UTC so the CSV time column is exact.
const QDateTime kTuesday(QDate(2026, 12, 8), QTime(14, 32), Qt::UTC);

// One building and one way for every entry, with only what a test passes varying; the person
// fields are left unset.
Entry entry(Direction direction, Result result, int record = 0, bool fullState = false,
            const QString &dataSet = history::kTenants, QDateTime time = kTuesday)
{
    Entry e;
    e.time = time;
    e.building = "Oak Court";
    e.dataSet = dataSet;
    e.direction = direction;
    e.result = result;
    e.record = record;
    e.via = "Comm 1";
    e.fullState = fullState;
    return e;
}

// Another tool's edit of one field of the history's row `row` (from 0).
void damage(db::Database &database, int row, int column, const QString &value)
{
    auto rows = database.openRecordset(" History");
    rows->moveFirst();
    for (int i = 0; i < row; ++i)
        rows->moveNext();
    rows->edit();
    rows->setValue(column, value);
    rows->update();
}

QString line(const QString &id, const QString &code)
{
    // One tenant line whose id also shapes the name and phone, so lines differ only by id and the
    // last field.
    return tenants::TenantListLine({id, "N" + id, "U", "555-01" + id, code});
}

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void results_data()
    {
        QTest::addColumn<Entry>("e");
        QTest::addColumn<QString>("text");
        // One row per result with the text it must read as; only not verified and cancelled name
        // their record.
        QTest::newRow("verified") << entry(Direction::Write, Result::Verified) << "verified";
        QTest::newRow("complete") << entry(Direction::Read, Result::Complete) << "complete";
        QTest::newRow("not verified") << entry(Direction::Write, Result::NotVerified, 3) << "not verified at record 3";
        QTest::newRow("not responding") << entry(Direction::Read, Result::NotResponding) << "not responding";
        QTest::newRow("cancelled") << entry(Direction::Write, Result::Cancelled, 12) << "cancelled at record 12";
        QTest::newRow("interrupted") << entry(Direction::Write, Result::Interrupted) << "interrupted";
        QTest::newRow("no controller found")
            << entry(Direction::Connect, Result::NotFound, 0, false, history::kConnection) << "not found";
    }
    void results()
    {
        QFETCH(Entry, e);
        QFETCH(QString, text);
        QCOMPARE(history::resultText(e), text);
        // The same text appears in the list line with two spaces on either side before the way,
        // and as the fifth CSV column.
        QVERIFY(history::historyLine(e).contains("  " + text + "  Comm 1"));
        QCOMPARE(history::historyCsvRow(e)[4], text);
    }

    void aReadIsCompleteOnlyWhenEveryExchangeAnswered()
    {
        // Zero gives complete and one gives not responding.
        QCOMPARE(int(history::readResult(0)), int(Result::Complete));
        QCOMPARE(int(history::readResult(1)), int(Result::NotResponding));
    }

    void linesAndCsv()
    {
        Entry e = entry(Direction::Write, Result::Verified, 0, true);
        e.changesOnly = true;
        // A value holding a comma checks that values join with " | " inside one CSV field.
        e.values = {"a", "b, c"};
        QCOMPARE(history::historyLine(e), history::shortTime(kTuesday) + "  Oak Court  tenants  write (changes only)"
                                                                          "  verified  Comm 1");
        // ISO time with Z, the two person columns empty while no user is set, and the joined
        // values last.
        QCOMPARE(history::historyCsvRow(e), (QStringList{"2026-12-08T14:32:00Z", "Oak Court", "tenants",
                                                         "write (changes only)", "verified", "Comm 1", "", "",
                                                         "a | b, c"}));
        // Header and row must stay the same width.
        QCOMPARE(history::historyCsvHeader().size(), history::historyCsvRow(e).size());

        // A user is shown right after the time; a role differing from the user reads "user as
        // role", while a role equal to the user shows the name once.
        e.user = "patricia";
        QCOMPARE(history::historyLine(e), history::shortTime(kTuesday) + "  patricia  Oak Court  tenants  write "
                                                                          "(changes only)  verified  Comm 1");
        e.role = "pat";
        QVERIFY(history::historyLine(e).startsWith(history::shortTime(kTuesday) + "  patricia as pat  Oak Court  "));
        // User and role are CSV columns six and seven, counting from 0.
        QCOMPARE((history::historyCsvRow(e).mid(6, 2)), (QStringList{"patricia", "pat"}));
        e.user = "pat";
        QVERIFY(history::historyLine(e).startsWith(history::shortTime(kTuesday) + "  pat  Oak Court  "));
    }

    // A history kept before entries named their person: its rows stay
    // readable, naming nobody, and the next entry brings the two columns.
    void aHistoryFromBeforeThePersonWasKeptGainsIt()
    {
        testsupport::AppFixture fx;
        fx.makeDatabase();
        auto database = db::Database::open(app::session().DatabasePath);
        // The ten columns a history had before User and Role.
        const QStringList earlier{"Time", "Building", "DataSet", "Direction", "Result", "Record", "Via",
                                  "ChangesOnly", "FullState", "Values"};
        // The table name starts with a space, as the store's own table does.
        database->createTable({" History", earlier, QString(), QString()});
        {
            auto rows = database->openRecordset(" History");
            rows->addNew();
            const QStringList old{"2026-12-08T14:32:00.000Z", "Oak Court", "codes", "read", "complete", "0",
                                  "Comm 2", "0", "1", "[\"1234\"]"};
            for (int column = 0; column < old.size(); ++column)
                rows->setValue(column, old[column]);
            rows->update();
        }
        history::HistoryStore store(*database);
        // The old row reads without the missing columns.
        QCOMPARE(store.entries().entries.size(), 1);
        store.append(entry(Direction::Write, Result::Verified, 0, true, history::kTenants, kTuesday.addSecs(60)));
        // Appending adds the two columns at the end, after the earlier ten.
        QCOMPARE(database->definition(" History")->columns, (earlier + QStringList{"User", "Role"}));
        const history::HistoryStore::Listing listing = store.entries();
        QCOMPARE(listing.unreadable, 0);
        QCOMPARE(listing.entries.size(), 2);
        // Newest first: the new entry signed with the system user name, then the old row naming
        // nobody.
        QCOMPARE(listing.entries[0].user, history::systemUserName());
        QCOMPARE(listing.entries[1].via, QStringLiteral("Comm 2"));
        // The Values column holds a JSON array, read back as a list.
        QCOMPARE(listing.entries[1].values, QStringList{"1234"});
        QCOMPARE(history::personText(listing.entries[1]), QString());
    }

    void knownState_data()
    {
        QTest::addColumn<QList<Entry>>("newestFirst");
        QTest::addColumn<QString>("basis"); // empty: nothing known
        const QDateTime monday = kTuesday.addDays(-1);
        const QString tuesday = history::shortTime(kTuesday);
        Entry write = entry(Direction::Write, Result::Verified, 0, true);
        Entry read = entry(Direction::Read, Result::Complete, 0, true, history::kTenants, monday);
        // Not verified at record 2 yet holding a full state, so it still gives a basis.
        Entry partial = entry(Direction::Write, Result::NotVerified, 2, true);
        QTest::newRow("nothing") << QList<Entry>{} << QString();
        QTest::newRow("a verified write") << QList<Entry>{write} << "the verified write of " + tuesday;
        QTest::newRow("a read") << QList<Entry>{read} << "the read of " + history::shortTime(monday);
        QTest::newRow("newest first wins") << QList<Entry>{write, read} << "the verified write of " + tuesday;
        QTest::newRow("a partial write that knows its state")
            << QList<Entry>{partial, read} << "the write of " + tuesday + " (not verified at record 2)";
        // An interrupted write newer than a verified one makes the list unknown rather than
        // falling back to the older write.
        QTest::newRow("an interrupted write leaves the list unknown")
            << QList<Entry>{entry(Direction::Write, Result::Interrupted), write} << QString();
        // An entry of another data set and one without a full state are both passed over in favour
        // of the older read.
        QTest::newRow("other data sets and entries without a state are passed over")
            << QList<Entry>{entry(Direction::Write, Result::Verified, 0, true, history::kSettings),
                            entry(Direction::Read, Result::NotResponding), read}
            << "the read of " + history::shortTime(monday);
    }
    void knownState()
    {
        QFETCH(QList<Entry>, newestFirst);
        QFETCH(QString, basis);
        // Entries are given newest first, and the first one that settles the state decides it.
        const auto known = history::knownTenantState(newestFirst);
        QCOMPARE(known.has_value(), !basis.isEmpty());
        if (known)
            QCOMPARE(known->basis, basis);
    }

    void offerText()
    {
        const history::KnownState known{{}, "the verified write of 2026-12-10 14:32"};
        // The count chooses between records and record.
        QCOMPARE(history::changesOffer(known, 3),
                 QStringLiteral("Differences from the verified write of 2026-12-10 14:32: 3 records"));
        QCOMPARE(history::changesOffer(known, 1),
                 QStringLiteral("Differences from the verified write of 2026-12-10 14:32: 1 record"));
    }

    // A changes-only write that fails half way: the state says which records
    // went in, so the next changes-only write sends exactly the rest.
    void aHalfWriteLeavesTheRestToSend()
    {
        // Four known lines; the current list changes records 0 and 2 and adds a fifth, so three
        // records are sent.
        const QStringList known{line("1", "1111"), line("2", "2222"), line("3", "3333"), line("4", "4444")};
        QStringList current = known;
        current[0] = line("1", "1112");
        current[2] = line("3", "3334");
        current << line("5", "5555");
        const QList<int> sent = tenants::changedRecords(known, current);
        QCOMPARE(sent, (QList<int>{0, 2, 4}));
        // Only one of the three sent went in, so the state takes current[0] and keeps the known
        // rest; the added fifth is not in it yet.
        const QStringList after = history::stateAfterWrite(known, current, sent, 1);
        QCOMPARE(after, (QStringList{current[0], known[1], known[2], known[3]}));
        // Recomparing leaves exactly the two still to send; writing both brings the state to the
        // current list, after which nothing differs.
        QCOMPARE(tenants::changedRecords(after, current), (QList<int>{2, 4}));
        QCOMPARE(history::stateAfterWrite(after, current, {2, 4}, 2), current);
        QCOMPARE(tenants::changedRecords(current, current), QList<int>{});
    }
    // A failed or cancelled write with no known list before it: only the
    // records the controller acknowledged are listed as gone in.
    void aWriteOfUnknownOutcomeListsOnlyTheAcknowledged_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("acknowledged");
        QTest::addColumn<int>("listed");
        // Values keep only the first acknowledged lines, and only a verified write counts as a
        // full state.
        QTest::newRow("verified") << int(Result::Verified) << 3 << 3;
        QTest::newRow("not verified at the second") << int(Result::NotVerified) << 1 << 1;
        QTest::newRow("line lost before the first") << int(Result::NotResponding) << 0 << 0;
        QTest::newRow("cancelled after two") << int(Result::Cancelled) << 2 << 2;
    }
    void aWriteOfUnknownOutcomeListsOnlyTheAcknowledged()
    {
        QFETCH(int, result);
        QFETCH(int, acknowledged);
        QFETCH(int, listed);
        const QStringList lines{line("1", "1111"), line("2", "2222"), line("3", "3333")};
        // No known list before it, and a whole-list write of all three records.
        const Entry e = history::tenantWriteEntry("Oak Court", "Comm 1", lines, {0, 1, 2}, false, Result(result),
                                                  acknowledged, std::nullopt);
        QCOMPARE(e.values, lines.mid(0, listed));
        QCOMPARE(e.fullState, Result(result) == Result::Verified);
    }

    // A transfer is stored as it starts and again as it ends: the end stands
    // in its start's place; a start that never got its end reads interrupted.
    void aTransferIsStoredAtItsStartAndItsEnd()
    {
        testsupport::AppFixture fx;
        fx.makeDatabase();
        auto database = db::Database::open(app::session().DatabasePath);
        history::HistoryStore store(*database);
        // A start that never gets its end, a read started and later ended, and a connection
        // attempt stored between them.
        const Entry killedStart = entry(Direction::Write, Result::InProgress);
        const Entry readStart = entry(Direction::Read, Result::InProgress, 0, false, history::kTenants, kTuesday.addSecs(60));
        Entry readEnd = readStart;
        readEnd.result = Result::Complete;
        readEnd.values = {"a"};
        const Entry attempt =
            entry(Direction::Connect, Result::NotFound, 0, false, history::kConnection, kTuesday.addSecs(120));
        // readEnd is appended after the attempt, yet it comes back in its start's place, which is
        // older than the attempt.
        for (const Entry &e : {killedStart, readStart, attempt, readEnd})
            store.append(e);
        Entry killed = killedStart;
        killed.result = Result::Interrupted;
        QList<Entry> read = store.entries("Oak Court").entries;
        for (Entry &e : read) { // each signed by whoever added it; the rest is compared
            QVERIFY(!e.user.isEmpty());
            e.user.clear();
            e.role.clear();
        }
        // Newest first by time: the attempt, the read's end in its start's place, and the unended
        // start now reading interrupted.
        QCOMPARE(read, (QList<Entry>{attempt, readEnd, killed}));
    }

    // Entries go in and come back whole, newest first, per building; a row
    // another tool damaged is counted, never shown as something else.
    void storeKeepsEntriesAndCountsDamagedRows()
    {
        testsupport::AppFixture fx;
        fx.makeDatabase();
        auto database = db::Database::open(app::session().DatabasePath);
        history::HistoryStore store(*database);
        Entry first = entry(Direction::Write, Result::Verified, 0, true);
        // Values with quotes and a comma must come back whole.
        first.values = {"MW0+...", "a \"quoted\", line"};
        Entry second = entry(Direction::Read, Result::Cancelled, 7, false, history::kTenants, kTuesday.addSecs(60));
        Entry other = first;
        other.building = "Elm";
        store.append(first);
        store.append(second);
        store.append(other);
        history::HistoryStore::Listing listing = store.entries("Oak Court");
        // Each signed by who made it, whatever the entry said.
        for (Entry *made : {&first, &second, &other}) {
            made->user = history::systemUserName();
            // On a server the role is the database account "tarvix"; on a local file it is empty.
            made->role = database->onServer() ? QStringLiteral("tarvix") : QString();
        }
        QVERIFY(!first.user.isEmpty());
        // Only this building's entries, newest first.
        QCOMPARE(listing.entries, (QList<Entry>{second, first}));
        QCOMPARE(listing.unreadable, 0);
        QCOMPARE(store.entries().entries.size(), 3);

        // Rows in table order: index 2 is other, index 1 is second; an unknown result text and
        // broken JSON in Values each make a row unreadable, and neither is shown.
        damage(*database, 2, 4, "fine");
        damage(*database, 1, 9, "[1");
        listing = store.entries();
        // Only the undamaged first remains, with the two bad rows counted.
        QCOMPARE(listing.entries, QList<Entry>{first});
        QCOMPARE(listing.unreadable, 2);
        QCOMPARE(history::unreadableRows(2), QStringLiteral("2 entries of the programming history could not be read."));
    }

    void historyWindowListsFiltersAndSaves()
    {
        testsupport::AppFixture fx;
        fx.makeDatabase();
        // The window opens on this building.
        app::session().BuildingName = "Oak Court";
        auto database = db::Database::open(app::session().DatabasePath);
        history::HistoryStore store(*database);
        store.append(entry(Direction::Write, Result::Verified, 0, true, history::kTenants));
        store.append(entry(Direction::Read, Result::NotResponding, 0, false, history::kSettings, kTuesday.addSecs(60)));
        // An unreadable time in the second row, the settings read, keeps it out of every list
        // while it is counted once.
        damage(*database, 1, 0, "yesterday");
        store.append(entry(Direction::Write, Result::NotVerified, 4, false, history::kTenants, kTuesday.addSecs(120)));
        app::screens().registerScreen(app::ScreenId::History, [] { return new history::frmHistory; });
        auto *window = app::screens().show(app::ScreenId::History);
        QVERIFY(window);
        auto *list = window->findChild<QListWidget *>("lstHistory");
        // Two readable entries, newest first.
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(0)->text().endsWith("tenants  write  not verified at record 4  Comm 1"));
        QVERIFY(list->item(1)->text().endsWith("tenants  write  verified  Comm 1"));
        QCOMPARE(window->findChild<QLabel *>("lblUnreadable")->text(),
                 QStringLiteral("1 entry of the programming history could not be read."));
        window->findChild<QComboBox *>("cboDataSet")->setCurrentText("settings");
        // The only settings entry is the damaged one, so the settings filter shows none.
        QCOMPARE(list->count(), 0);
        window->findChild<QComboBox *>("cboDataSet")->setCurrentText("tenants");
        QCOMPARE(list->count(), 2);

        // The fixture's seam answers the save dialog with this path.
        fx.seam.fileChoices.enqueue({fx.path("history.txt"), false});
        window->findChild<QAction *>("mnuFileSaveAs")->trigger();
        QFile saved(fx.path("history.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        // The saved text starts with a heading naming the building and the data set, and lines end
        // with CRLF.
        QVERIFY(text.contains("Oak Court Programming History: tenants\r\n"));
        QVERIFY(text.contains("not verified at record 4  Comm 1\r\n"));
        // Screens are reset so this registration does not outlive the test.
        app::screens().reset();
    }
};

QTEST_MAIN(HistoryTest)
#include "tst_history.moc"
