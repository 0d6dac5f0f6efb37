// The screens as a person sees them, through their real widgets offscreen:
// at the smallest size every value shows whole and nothing overlaps, room
// added to a window goes to its lists, the small windows behave as dialogs
// and a focused button takes Enter.
#include "program/allscreens.h"
#include "app/screens.h"
#include "app/sessionstate.h"
#include "support/appfixture.h"
#include "support/personinput.h"
#include "ui/fixedfont.h"
#include "ui/qtseam.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

using app::ScreenId;
using testsupport::AppFixture;
using testsupport::settle;

Q_DECLARE_METATYPE(app::ScreenId)

namespace {

// The one building created in init, also made the session's current building so the tenant screens
// have a row to show.
const QString kBuilding = "Oak Court";

// The controls a person reads or uses, each taken as one piece.
QList<QWidget *> controls(QWidget *window)
{
    QList<QWidget *> found;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // isVisibleTo judges against the window, not the screen, so a control hidden by its own
        // parent is skipped.
        if (!widget->isVisibleTo(window) || widget->size().isEmpty())
            continue;
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLabel *>(widget)
            || qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget)
            || qobject_cast<QAbstractScrollArea *>(widget) || qobject_cast<QProgressBar *>(widget)
            || qobject_cast<QMenuBar *>(widget);
        if (!control)
            continue;
        bool inside = false; // a combo box's line edit, a list's scroll bar
        // The walk stops below the window itself, so a window that is a scroll area does not hide
        // all of its children.
        for (QWidget *parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget())
            inside = inside || qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractScrollArea *>(parent)
                || qobject_cast<QMenuBar *>(parent);
        if (!inside)
            found << widget;
    }
    return found;
}

// Maps a widget's rectangle into window coordinates, so widgets under different parents can be
// compared with each other.
QRect inWindow(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Where the box draws its cursor, after the scrolling of its last paint.
int cursorX(const QLineEdit *edit)
{
    // Compared with the value for an empty box, this shows whether the text's start has been
    // scrolled out of view.
    return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

// Shrinks the window as far as its layout lets it.
void toMinimum(QWidget *window)
{
    // The layout clamps a 1×1 request to the window's minimum size; settle lets the resize and
    // relayout take effect before anything is measured.
    window->resize(1, 1);
    settle();
}

// Every screen and dialog a person lays eyes on with fields, one row each.
void screenRows()
{
    QTest::addColumn<ScreenId>("screen");
    QTest::newRow("building selection") << ScreenId::BldgSelect;
    QTest::newRow("tenant list") << ScreenId::TenantList;
    QTest::newRow("transmission") << ScreenId::TransmitTenants;
    QTest::newRow("settings") << ScreenId::Settings;
    QTest::newRow("special codes") << ScreenId::SpecialCodes;
    QTest::newRow("connect") << ScreenId::Connect;
    QTest::newRow("not found") << ScreenId::NotFound;
    QTest::newRow("comm port") << ScreenId::CommPort;
    QTest::newRow("about") << ScreenId::About;
    QTest::newRow("server database") << ScreenId::ServerDatabase;
}

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> fx;

    app::Screen *open(ScreenId id)
    {
        // Shows the screen through the registry and settles, so the screen is laid out and shown
        // before the test looks at it.
        app::Screen *screen = app::screens().show(id);
        settle();
        return screen;
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        // One database with one building and one tenant, so the building and tenant lists are not
        // empty when measured.
        fx->makeDatabase();
        fx->addBuilding(kBuilding);
        fx->setTenants(kBuilding, {{"1", "Ada Lovelace", "12B", "555-0101", "1234"}});
        app::session().BuildingName = kBuilding;
        // Every screen is registered, so any ScreenId in the data rows can be shown.
        program::registerAllScreens();
    }
    void cleanup() { fx.reset(); }

    void valuesShowWholeAtMinimumSize_data()
    {
        QTest::addColumn<ScreenId>("screen");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::newRow("security code") << ScreenId::Settings << "txtSecurityCode" << "888888";
        QTest::newRow("no PBX") << ScreenId::Settings << "txtPBXNumber" << "(none)";
        QTest::newRow("PBX keys") << ScreenId::Settings << "txtPBXNumber" << "#*#";
        QTest::newRow("facility code") << ScreenId::Settings << "txtFacility44" << "888";
        QTest::newRow("relay time") << ScreenId::Settings << "txtRelayTime1" << "88";
        QTest::newRow("relay code") << ScreenId::Settings << "txtRelayCode" << "88";
        QTest::newRow("maximum call time") << ScreenId::Settings << "txtMaxCallTime" << "88";
        QTest::newRow("master code") << ScreenId::SpecialCodes << "txtMaster" << "888888";
        QTest::newRow("maintenance code") << ScreenId::SpecialCodes << "txtMaintenance5" << "888888";
        QTest::newRow("tenant entry code") << ScreenId::TenantList << "txtAccessCode" << "888888";
        QTest::newRow("tenant unit") << ScreenId::TenantList << "txtUnitNumber" << "MMMMMM";
        QTest::newRow("tenant name") << ScreenId::TenantList << "txtName" << "Montgomery-Whitworth";
        QTest::newRow("tenant phone") << ScreenId::TenantList << "txtPhoneNumber" << "8888-8888-8888-8888";
    }
    // A box too narrow scrolls its text: the start of "(none)" is hidden.
    void valuesShowWholeAtMinimumSize()
    {
        QFETCH(ScreenId, screen);
        QFETCH(QString, box);
        QFETCH(QString, value);
        QWidget *window = open(screen);
        QVERIFY(window);
        toMinimum(window);
        auto *edit = window->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        // Paints the box empty and records where the cursor sits at position 0 with no scrolling.
        edit->setText(QString());
        edit->grab();
        const int home = cursorX(edit);
        // With the cursor at the end, painting scrolls the text left if the value is wider than
        // the box.
        edit->setText(value);
        edit->setCursorPosition(int(value.size()));
        edit->grab(); // painting scrolls the text when the end does not fit
        // No paint follows this move, so the cursor x still carries the scroll offset of the last
        // paint; it equals home only if the whole value fitted.
        edit->setCursorPosition(0);
        QCOMPARE(cursorX(edit), home);
    }

    void nothingOverlapsAtMinimumSize_data()
    {
        screenRows();
    }
    void nothingOverlapsAtMinimumSize()
    {
        QFETCH(ScreenId, screen);
        QWidget *window = open(screen);
        QVERIFY(window);
        toMinimum(window);
        QVERIFY(window->findChildren<QStatusBar *>().isEmpty()); // no empty strip under the screen
        const QList<QWidget *> shown = controls(window);
        // More than two controls, so the pairwise check below cannot pass on an almost empty
        // screen.
        QVERIFY(shown.size() > 2);
        for (QWidget *a : shown)
            for (QWidget *b : shown)
                if (a < b && !a->isAncestorOf(b) && !b->isAncestorOf(a))
                    QVERIFY2(!inWindow(a, window).intersects(inWindow(b, window)),
                             qPrintable(a->objectName() + " overlaps " + b->objectName()));
    }

    void everyControlHasAName_data()
    {
        screenRows();
        // The help, viewer and writing windows are checked for names but not in the overlap test.
        QTest::newRow("help") << ScreenId::HelpFile;
        QTest::newRow("viewer") << ScreenId::OpenFile;
        QTest::newRow("writing") << ScreenId::Writing;
    }
    // A screen reader names each control a person can reach, and finds it by that name.
    void everyControlHasAName()
    {
        QFETCH(ScreenId, screen);
        QWidget *window = open(screen);
        QVERIFY(window);
        for (QWidget *widget : controls(window)) {
            // Controls that cannot take focus, such as plain labels, are not reached by a person
            // and are skipped.
            if (widget->focusPolicy() == Qt::NoFocus)
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            // Whitespace-only names count as missing.
            QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(widget->objectName() + " has no name"));
        }
    }

    void extraRoomGoesToTheList_data()
    {
        QTest::addColumn<ScreenId>("screen");
        QTest::addColumn<QString>("list");
        QTest::newRow("building selection") << ScreenId::BldgSelect << "lstLocation";
        QTest::newRow("tenant list") << ScreenId::TenantList << "lstTenantList";
        QTest::newRow("transmission") << ScreenId::TransmitTenants << "lstTenantList";
    }
    void extraRoomGoesToTheList()
    {
        QFETCH(ScreenId, screen);
        QFETCH(QString, list);
        QWidget *window = open(screen);
        toMinimum(window);
        auto *shown = window->findChild<QWidget *>(list);
        QVERIFY(shown);
        const QSize small = shown->size();
        // 400 pixels are added in each direction; the list must take at least 300 of the 400 in
        // height, for example growing from 120 to 420 or more.
        window->resize(window->size() + QSize(400, 400));
        settle();
        QVERIFY2(shown->height() - small.height() >= 300,
                 qPrintable(QString("the list grew by %1 of 400").arg(shown->height() - small.height())));
    }

    void fieldsStayTogetherWhenEnlarged_data()
    {
        QTest::addColumn<ScreenId>("screen");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::newRow("settings relay times") << ScreenId::Settings << "txtRelayTime1" << "txtRelayTime4";
        QTest::newRow("settings facility codes") << ScreenId::Settings << "txtFacility11" << "txtFacility34";
        QTest::newRow("settings security code") << ScreenId::Settings << "txtRelayCode" << "txtSecurityCode";
        QTest::newRow("special codes") << ScreenId::SpecialCodes << "txtMaster" << "txtMaintenance5";
    }
    // Maximised, the boxes keep their size and their distance; the room goes
    // below and beside them.
    void fieldsStayTogetherWhenEnlarged()
    {
        QFETCH(ScreenId, screen);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QWidget *window = open(screen);
        toMinimum(window);
        auto *top = window->findChild<QLineEdit *>(upper);
        auto *bottom = window->findChild<QLineEdit *>(lower);
        QVERIFY(top && bottom);
        // Positions are taken at minimum size; after the enlargement both box sizes and the offset
        // between their top-left corners must be unchanged.
        const QRect topBefore = inWindow(top, window), bottomBefore = inWindow(bottom, window);
        window->resize(1200, 900);
        settle();
        QCOMPARE(top->size(), topBefore.size());
        QCOMPARE(bottom->size(), bottomBefore.size());
        QCOMPARE(inWindow(bottom, window).topLeft() - inWindow(top, window).topLeft(),
                 bottomBefore.topLeft() - topBefore.topLeft());
    }

    void tenantHeadingsShowWhole_data()
    {
        QTest::addColumn<ScreenId>("screen");
        QTest::newRow("tenant list") << ScreenId::TenantList;
        QTest::newRow("transmission") << ScreenId::TransmitTenants;
    }
    // "Unit Number" is wider than its column: it breaks below its first word
    // and stays clear of "Entry Code" beside it.
    void tenantHeadingsShowWhole()
    {
        QFETCH(ScreenId, screen);
        QWidget *window = open(screen);
        toMinimum(window);
        QList<QLabel *> headings;
        for (const char *name : {"lblID", "lblName", "lblUnitNumber", "lblAccessCode", "lblPhoneNumber"})
            headings << window->findChild<QLabel *>(name);
        for (QLabel *heading : headings) {
            const QFontMetrics metrics(heading->font());
            // Each word must fit the label's contents width on its own, so wrapping at spaces can
            // show every word whole.
            for (const QString &word : heading->text().split(' '))
                QVERIFY2(metrics.horizontalAdvance(word) <= heading->contentsRect().width(), qPrintable(word));
            // A wrapping heading needs its height for its current width; a non-wrapping one needs
            // its size hint's height.
            const int needed = heading->wordWrap() ? heading->heightForWidth(heading->width())
                                                   : heading->sizeHint().height();
            QVERIFY2(needed <= heading->height(), qPrintable(heading->text()));
            // Top alignment keeps the first line of a wrapped heading level with the single-line
            // headings beside it.
            QVERIFY(heading->alignment() & Qt::AlignTop); // first lines side by side
            QCOMPARE(heading->y(), headings.first()->y());
        }
        // The headings are listed left to right, and each must end strictly before the next
        // begins.
        for (int i = 0; i + 1 < headings.size(); ++i)
            QVERIFY(inWindow(headings[i], window).right() < inWindow(headings[i + 1], window).left());
    }

    void dialogsAreModalWithoutMinimiseOrMaximise_data()
    {
        QTest::addColumn<ScreenId>("dialog");
        QTest::newRow("about") << ScreenId::About;
        QTest::newRow("comm port") << ScreenId::CommPort;
        QTest::newRow("not found") << ScreenId::NotFound;
        QTest::newRow("help") << ScreenId::HelpFile;
        QTest::newRow("connect") << ScreenId::Connect;
    }
    void dialogsAreModalWithoutMinimiseOrMaximise()
    {
        QFETCH(ScreenId, dialog);
        app::Screen *opener = open(ScreenId::TenantList);
        // The window must be active before the first click, or the click-through below would not
        // reach the button.
        QVERIFY(QTest::qWaitForWindowActive(opener));
        // Clicks go the way a person's do: to the window first.
        auto *clear = opener->findChild<QPushButton *>("cmdClear");
        QSignalSpy clicked(clear, &QPushButton::clicked);
        const auto clickClear = [&] { clickThroughWindow(clear); };
        // The same click, made before and after the dialog opens, shows by the count whether the
        // screen below is blocked.
        clickClear();
        QCOMPARE(clicked.count(), 1);
        app::Screen *shown = open(dialog);
        QVERIFY(shown);
        const Qt::WindowFlags flags = shown->windowFlags();
        // The window type must be exactly Dialog, not a plain window with dialog-like hints.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // The dialog must be the application's active modal widget and be transient for the
        // opener's window, so the window manager keeps it above the screen that opened it.
        QCOMPARE(QApplication::activeModalWidget(), shown);
        QCOMPARE(shown->windowHandle()->transientParent(), opener->windowHandle());
        clickClear(); // the screen below takes no click
        QCOMPARE(clicked.count(), 1);
    }

    void escapeGoesBack_data()
    {
        QTest::addColumn<ScreenId>("dialog");
        QTest::newRow("about") << ScreenId::About;
        QTest::newRow("comm port") << ScreenId::CommPort;
        QTest::newRow("not found") << ScreenId::NotFound;
        QTest::newRow("help") << ScreenId::HelpFile;
        QTest::newRow("connect") << ScreenId::Connect;
    }
    void escapeGoesBack()
    {
        QFETCH(ScreenId, dialog);
        open(ScreenId::TenantList);
        app::Screen *shown = open(dialog);
        // Escape goes to the focused child when there is one, otherwise to the dialog itself.
        QWidget *focus = shown->focusWidget() ? shown->focusWidget() : shown;
        QTest::keyClick(focus, Qt::Key_Escape);
        settle();
        // The dialog must be gone from the registry while the tenant list stays and the program
        // keeps running.
        QVERIFY(!app::screens().find(dialog));
        QVERIFY(app::screens().find(ScreenId::TenantList));
        QVERIFY(!fx->seam.ended);
    }

    // Enter in the port box is Apply, as the default button.
    void enterPressesTheDefaultButton()
    {
        // Starting from port 1 makes the change to 3 visible.
        app::session().CommPort = 1;
        app::Screen *shown = open(ScreenId::CommPort);
        auto *port = shown->findChild<QComboBox *>("cmbPort");
        port->setFocus();
        port->setEditText("3");
        // Return is sent to the combo's line edit, where typing would put it, not to the combo
        // box.
        QTest::keyClick(port->lineEdit(), Qt::Key_Return);
        settle();
        QCOMPARE(app::session().CommPort, qint16(3));
        // Apply both stores the port and closes the dialog.
        QVERIFY(!app::screens().find(ScreenId::CommPort));
    }

    void focusedButtonTakesEnter_data()
    {
        QTest::addColumn<ScreenId>("screen");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Return with no modifier is the main key; Key_Enter with KeypadModifier is the keypad
        // key, and both are checked.
        QTest::newRow("tenant list Return") << ScreenId::TenantList << "cmdClear" << int(Qt::Key_Return) << 0;
        QTest::newRow("tenant list keypad Enter")
            << ScreenId::TenantList << "cmdClear" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("building selection") << ScreenId::BldgSelect << "cmdModify" << int(Qt::Key_Return) << 0;
        QTest::newRow("settings") << ScreenId::Settings << "cmdConnect" << int(Qt::Key_Return) << 0;
        QTest::newRow("special codes") << ScreenId::SpecialCodes << "cmdConnect" << int(Qt::Key_Enter)
                                       << int(Qt::KeypadModifier);
        QTest::newRow("transmission") << ScreenId::TransmitTenants << "cmdSettings" << int(Qt::Key_Return) << 0;
        QTest::newRow("not found") << ScreenId::NotFound << "cmdChange" << int(Qt::Key_Return) << 0;
    }
    void focusedButtonTakesEnter()
    {
        QFETCH(ScreenId, screen);
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        app::Screen *shown = open(screen);
        auto *pushed = shown->findChild<QPushButton *>(button);
        // A disabled button would not emit clicked, so the row would fail for the wrong reason.
        QVERIFY(pushed && pushed->isEnabled());
        QSignalSpy clicked(pushed, &QPushButton::clicked);
        pushed->setFocus();
        QTest::keyClick(pushed, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.count(), 1);
    }

    // The window manager draws the title beside the frame's buttons: a box
    // as narrow as its text would cut "Clear Record" or a long title short.
    void messageBoxLeavesRoomForItsTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("program title") << "Tarvix Programmer";
        QTest::newRow("question") << "Clear Record";
        QTest::newRow("long") << "Tarvix Programmer - The Tarvix did not verify the transmission";
    }
    void messageBoxLeavesRoomForItsTitle()
    {
        QFETCH(QString, title);
        QMessageBox box;
        box.setWindowTitle(title);
        box.setText("OK");
        box.setStandardButtons(QMessageBox::Ok);
        // ui::fitToTitle widens the box to fit its title; the text "OK" alone would leave it
        // narrow.
        ui::fitToTitle(box);
        box.show();
        settle();
        // The title width is estimated with Qt's MDI title-bar font in bold, then
        // ui::kTitleBarRoom is added for the frame's buttons.
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        QVERIFY(box.width() >= QFontMetrics(titleFont).horizontalAdvance(title) + ui::kTitleBarRoom);
    }

    // The help texts line up columns with blanks.
    void helpShowsInAFontOfEqualAdvances()
    {
        // The help screen reads helptransmit.txt from the "help files" folder when the current
        // screen is "Transmit".
        QDir(fx->folder()).mkdir("help files");
        QFile help(fx->path("help files/helptransmit.txt"));
        QVERIFY(help.open(QIODevice::WriteOnly));
        const QByteArray text = "  Write             sends every tenant\n  Tarvix Memory     reads them back\n";
        help.write(text);
        help.close();
        app::session().CurrentScreen = "Transmit";
        app::Screen *shown = open(ScreenId::HelpFile);
        auto *display = shown->findChild<QPlainTextEdit *>("txtFileDisplay");
        // The text must appear exactly as written, with its runs of spaces kept.
        QCOMPARE(display->toPlainText(), QString::fromUtf8(text));
        // Every printable ASCII character must have the same advance in the display's font, so the
        // space-aligned columns line up.
        QVERIFY(ui::hasEqualAdvances(display->font(), ui::printableAscii()));
    }
};

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
