/*
 * Runs one whole import in the child process and frames what it reports to the parent. importAll
 * reads Main through MdbSource and checks its shape. It then orders the tables with importOrder
 * and copies Main and each table into a new database inside one transaction, sending a Progress
 * frame before each table and building up a Summary. importInChild turns the result into one Done
 * frame, or any refusal, read error or write error into one error frame, and returns the exit
 * status. frame and takeFrame are the two ends of the pipe's format.
 */
#include "import/importchild.h"
#include "db/buildingtables.h"
#include "db/recordset.h"
#include "import/importrules.h"
#include "import/mdbsource.h"
#include "tenants/sharedcodes.h"
#include "tenants/tenantline.h"

#include <QDataStream>
#include <QIODevice>
#include <QSet>

#include <stdexcept>
#include <unistd.h>

namespace accessimport {

namespace {

// Caps a frame's declared length at 16 MiB, so takeFrame rejects a nonsense length at once instead
// of waiting for that many bytes to arrive.
constexpr int kLargestFrame = 16 * 1024 * 1024;

void send(int fd, Report type, const QVariantList &values)
{
    const QByteArray bytes = frame(type, values);
    qsizetype written = 0;
    // write may take fewer bytes than offered, so the loop carries on from where the last call
    // stopped until the whole frame is out.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            return; // the parent is gone: nothing left to tell
        written += n;
    }
}

// A refusal that names the problem, for the parent to show.
struct Refusal {
    // Thrown inside importAll and caught only by importInChild, which sends the type and message
    // as one frame; a TargetError refusal carries an empty message.
    Report type;
    QString message;
};

bool allText(const SourceTable &table)
{
    // True when no column is flagged non-text; a table with no columns also counts as all text.
    return !table.text.contains(false);
}


void createTable(db::Database &database, const QString &source, const QString &name, const QStringList &columns)
{
    try {
        // Any database error while creating the table is reported as the table's name being
        // refused, with the source and the table named.
        database.createTable({name, columns, QStringLiteral("ID"), columns.first()});
    } catch (const db::DbError &) {
        throw Refusal{Report::SourceError, why::refusedName(source, name)};
    }
}

// A damaged page may end a table's rows early without a word from libmdb:
// its definition still counts them all.
void noteShort(Summary &summary, const QString &name, const SourceTable &table)
{
    // Example: a definition that counts 120 rows, of which only 80 were read, adds "NAME (80 of
    // 120 rows)".
    if (table.storedRows > table.rows.size())
        summary.readShort << QStringLiteral("%1 (%2 of %3 rows)").arg(name).arg(table.rows.size()).arg(table.storedRows);
}

Summary importAll(const QString &source, const QString &scratch, int fd)
{
    const MdbSource access(source);
    const QStringList catalog = access.tables();
    // Before anything is written, Main must be present, have exactly Main's column count, hold
    // only text columns and have at least one row.
    if (!catalog.contains(db::kMainTable))
        throw Refusal{Report::SourceError, why::noMain(source)};
    const SourceTable main = access.read(db::kMainTable);
    const QStringList mainColumns = columnsOf(TableKind::Main);
    if (main.columns.size() != mainColumns.size() || !allText(main))
        throw Refusal{Report::SourceError, why::mainColumns(source, int(main.columns.size()))};
    if (main.rows.isEmpty())
        throw Refusal{Report::SourceError, why::emptyMain(source)};
    Summary summary;
    noteShort(summary, db::kMainTable, main);

    QStringList names;
    QStringList addresses;
    for (const QVariantList &row : main.rows) {
        // A null name stays a null QString, so importOrder gives that row no tables and
        // findMissingTables skips it.
        names << (row.value(db::MainName).isNull() ? QString() : row.value(db::MainName).toString());
        addresses << row.value(db::MainAddress).toString();
    }
    const QList<TableStep> steps = importOrder(catalog, names);

    // With 11 Main rows this counts 10 buildings.
    summary.buildings = int(main.rows.size()) - 1; // the first row is the hint row
    findMissingTables(names, addresses, catalog, summary);

    std::shared_ptr<db::Database> database;
    try {
        database = db::Database::create(scratch);
    } catch (const db::DbError &) {
        throw Refusal{Report::TargetError, QString()};
    }
    // Main and every table go in under this one transaction, and commit is reached only after the
    // last table, so a throw on the way leaves it uncommitted.
    db::Transaction transaction(*database);
    createTable(*database, source, db::kMainTable, mainColumns);
    db::addRows(*database, db::kMainTable, main.rows);

    for (int i = 0; i < steps.size(); ++i) {
        const TableStep &step = steps[i];
        // Each frame carries the building's name, or the table's own name for a table of no
        // building, then the step's 1-based position and the step count, e.g. 3 and 12.
        send(fd, Report::Progress,
             {step.building >= 0 ? names[step.building] : step.table, i + 1, int(steps.size())});
        const SourceTable table = access.read(step.table);
        noteShort(summary, step.table, table);
        QStringList columns = columnsOf(step.kind);
        if (table.columns.size() != columns.size() || !allText(table)) {
            // A table of no building that is shaped like none of a building's
            // keeps its own columns, as the old file kept it.
            if (step.building >= 0 || !allText(table))
                throw Refusal{Report::SourceError, why::tableColumns(source, step.table)};
            columns = table.columns;
        }
        // The limit holds for any table of tenant kind, whether a building owns it or its name
        // alone made it Tenants.
        if (step.kind == TableKind::Tenants && table.rows.size() > kMaxTenants)
            throw Refusal{Report::SourceError, why::tooManyTenants(source, step.table, int(table.rows.size()))};
        createTable(*database, source, step.table, columns);
        db::addRows(*database, step.table, table.rows);
        // Building 0 is the hint row, so its tenant table is written but its tenants are neither
        // counted nor checked.
        if (step.kind == TableKind::Tenants && step.building > 0) {
            summary.tenants += int(table.rows.size());
            QStringList lines;
            for (const QVariantList &row : table.rows) {
                auto field = [&row](int i) { return row.value(i).isNull() ? QString() : row.value(i).toString(); };
                lines << tenants::TenantListLine({field(0), field(1), field(2), field(3), field(4)});
            }
            // Each group of tenant lines that share a code is listed under its table's name, e.g.
            // "Oak: " followed by the group.
            for (const QString &group : tenants::sharedCodeGroups(lines))
                summary.sharedCodes << step.table + QStringLiteral(": ") + group;
            summary.unsendable << unsendableTenants(names[step.building], table.rows);
        }
    }
    transaction.commit();
    return summary;
}

} // namespace

// Example: a 300-byte payload is sent as the type byte, then 0x2C 0x01 0x00 0x00, then the
// payload. The stream lives in its own scope, so it is finished before the payload is measured.
QByteArray frame(Report type, const QVariantList &values)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << values;
    }
    QByteArray bytes(1, char(type));
    const quint32 length = quint32(payload.size());
    for (int i = 0; i < 4; ++i)
        bytes.append(char((length >> (8 * i)) & 0xff));
    return bytes + payload;
}

std::optional<Frame> takeFrame(QByteArray &buffer)
{
    // Fewer than five bytes cannot hold the type and the length yet, so nothing is taken and the
    // buffer is left untouched.
    if (buffer.size() < 5)
        return std::nullopt;
    const char type = buffer[0];
    // The type is checked before the length, so junk at the front throws before its length is
    // trusted.
    if (type != char(Report::Progress) && type != char(Report::SourceError) && type != char(Report::TargetError) &&
        type != char(Report::Done))
        throw std::runtime_error("unknown report");
    quint32 length = 0;
    for (int i = 0; i < 4; ++i)
        length |= quint32(quint8(buffer[1 + i])) << (8 * i);
    if (length > quint32(kLargestFrame))
        throw std::runtime_error("report too long");
    // While a frame's payload has not fully arrived, the buffer is left whole; a later call with
    // more bytes appended tries again.
    if (buffer.size() < 5 + qsizetype(length))
        return std::nullopt;
    Frame f{Report(type), {}};
    QDataStream in(buffer.mid(5, qsizetype(length)));
    in >> f.values;
    if (in.status() != QDataStream::Ok)
        throw std::runtime_error("report does not read");
    // Only a frame that decoded is removed, so the next frame then starts at the front of the
    // buffer.
    buffer.remove(0, 5 + qsizetype(length));
    return f;
}

int importInChild(const QString &source, const QString &scratch, int fd)
{
    try {
        const Summary s = importAll(source, scratch, fd);
        // Done's values go in this fixed order: the two counts, then five lists.
        send(fd, Report::Done,
             {s.buildings, s.tenants, s.noSettings, s.noSpecialCodes, s.sharedCodes, s.unsendable, s.readShort});
        return 0;
    } catch (const Refusal &refusal) {
        send(fd, refusal.type, {refusal.message});
    } catch (const SourceError &) {
        // Any SourceError from MdbSource, such as a file that does not open or a table or row that
        // does not read, becomes the one damaged-file message.
        send(fd, Report::SourceError, {why::damaged(source)});
    } catch (const db::DbError &) {
        send(fd, Report::TargetError, {QString()});
    }
    // Every failure path ends here with status 1, after sending its single error frame.
    return 1;
}

} // namespace accessimport
