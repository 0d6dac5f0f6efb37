#pragma once
// A fresh program for one test: its own temporary application folder, the
// session at its initial values, the scripted seam installed, and on the way
// out every screen and database connection released.
#include "app/screens.h"
#include "app/sessionstate.h"
#include "ui/scriptedseam.h"

#include <QTemporaryDir>

namespace testsupport {

class AppFixture {
public:
    AppFixture();
    ~AppFixture();

    QString folder() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The default database with Main and its hint row; becomes DatabasePath
    // (and the program's choice of database). When the suite runs on the
    // test cluster it is a fresh server database instead of the folder's file.
    QString makeDatabase();
    // A building as the building screen adds it: its Main row and three tables.
    void addBuilding(const QString &name, const QString &units = QStringLiteral("10"),
                     const QString &phone = QStringLiteral("555-0100"));

    // The building's tenant table holding exactly these rows, in order (the
    // first replaces the hint row); each row is ID, Name, Unit, Phone, Code.
    void setTenants(const QString &building, const QList<QStringList> &rows);

    ui::ScriptedSeam seam;

private:
    QTemporaryDir m_dir;
};

// Lets queued unloads, reloads and deletions run.
void settle();

// The rows of a table in order, every column as text (null reads as "<null>").
QList<QStringList> tableRows(const QString &databasePath, const QString &table);

} // namespace testsupport
