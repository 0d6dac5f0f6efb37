#pragma once
// The sign-on screen: shows the version, reads the comm port from setup.txt
// (repairing the file, and making the default database at a first start),
// and two seconds later opens the default database and hands over to the
// building selection screen.
#include "app/screens.h"

#include <QTimer>

namespace Ui {
class frmSignOn;
}

namespace app {

class frmSignOn final : public Screen {
    Q_OBJECT
public:
    static constexpr int kSignOnMilliseconds = 2000;
    inline static const QString kDatabaseFilter =
        QStringLiteral("Database Files (*.mdb)|*.mdb|All Files (*.*)|*.*");

    inline static const QString kSelectDatabase = QStringLiteral("Please Select a Data Base");
    inline static const QString kTryServerAgain =
        QStringLiteral("The server database chosen last could not be opened. Open the server window to type its "
                       "password or try it again? (No chooses a database file.)");

    // A start without a usable database: the file chooser, then the building
    // screen with the file chosen (or imported); none chosen ends the program.
    static void chooseDatabaseFile();

    // Opens `path` once, so a file of the earlier layout is upgraded now,
    // under the window "Upgrading the database". The reason to say when the
    // person cancelled it (the file is then as it was); empty otherwise, the
    // file's other faults left to the screen that uses it.
    static QString upgradeInItsWindow(const QString &path, QWidget *parent);

    explicit frmSignOn(QWidget *parent = nullptr);
    ~frmSignOn() override;
    void load() override;

    QTimer *tmrSignOn;

public Q_SLOTS:
    void tmrSignOn_Timer();

private:
    void upgradeFirst();

    Ui::frmSignOn *ui;
    // The early open (an upgrade) is under way: the timer's open waits for it.
    bool m_opening = false;
    bool m_timerDue = false;
    QString m_cancelled; // what to say when the person cancelled the upgrade
};

} // namespace app
