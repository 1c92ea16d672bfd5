// The thumbnail grid's context menu and the hover end, which follow the real
// pointer of the display: the entries and what they do, the delete question,
// and no menu over a caption or without the owner's custom menu policy.

#include "app/utilhelper.h"
#include "core/settings.h"
#include "exam/fileopener.h"
#include "exam/scrollareathumbnail.h"
#include "exam/thumbnailwidget.h"
#include "tests/exam/gridtestkit.h"
#include "tests/patients/patientstestkit.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace GridTestKit;
using namespace PatientsTestKit;

namespace {

// Watches for context menus: records the entries of each and chooses the
// entry named choice (none: closes the menu).
class MenuChooser : public QObject
{
public:
    // The timer runs on the thread's event loop, so poll() is also called while a menu runs an
    // event loop of its own. The chooser has to exist before the right click: a menu opened within
    // that call could otherwise have nobody to close it.
    explicit MenuChooser(QString choice) : choice_(std::move(choice))
    {
        connect(&timer_, &QTimer::timeout, this, [this]() { poll(); });
        timer_.start(20);
    }
    QList<QStringList> menus;

private:
    void poll()
    {
        // Any popup can be the active one; the cast turns those that are not a QMenu into null,
        // and they are passed over.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || menu == last_ || !menu->isVisible())
            return;
        // Remembering the menu keeps a later tick from listing it twice while it is still up. The
        // QPointer falls back to null when the menu is destroyed, so a new menu at the same
        // address is not taken for the old one.
        last_ = menu;
        QStringList entries;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            entries << action->text();
            if (action->text() == choice_)
                chosen = action;
        }
        // Recorded before the choice is made, because the key press below may run the entry's
        // whole action and the menu need not outlive it.
        menus << entries;
        if (chosen) {
            // Return triggers the active action of a menu, so the wanted entry has to be made
            // active first.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    }
    QString choice_;
    QTimer timer_;
    QPointer<QMenu> last_;
};

// Puts the pointer over the middle of widget and asks for a context menu
// there, as a right click does.
bool rightClick(QWidget *widget)
{
    const QPoint local = widget->rect().center();
    const QPoint global = widget->mapToGlobal(local);
    // Moving the pointer may take effect with a delay on some platforms. The event goes out once
    // the display reports the new position, since the code under test follows the real pointer.
    QCursor::setPos(global);
    if (!QTest::qWaitFor([global]() { return QCursor::pos() == global; }, TestWindows::timeoutMs))
        return false;
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, global);
    // sendEvent delivers synchronously. The tests read the chooser's menus straight after this
    // call, without waiting, so they rely on the menu being over when it returns. The result true
    // says that the event was sent, not that a menu came.
    QApplication::sendEvent(widget, &event);
    return true;
}

struct ShownGrid
{
    // The grid is a child of window and goes with it. Both switches are set before the window is
    // shown.
    ShownGrid(bool store, bool customMenu)
    {
        auto *layout = new QVBoxLayout(&window);
        grid = new ScrollAreaThumbnail(&window);
        layout->addWidget(grid);
        grid->setColumnCount(4);
        grid->setShowCaption(true);
        grid->setMaxSelect(100);
        grid->setTileWidth(180);
        grid->setStoreEnabled(store);
        if (customMenu)
            grid->setContextMenuPolicy(Qt::CustomContextMenu);
        window.resize(900, 600);
        window.move(0, 0);
        window.show();
        // A constructor cannot leave the test as QVERIFY does, so the result is kept and the tests
        // check ok before they use the grid.
        ok = TestWindows::waitExposed(&window);
    }
    QWidget window;
    ScrollAreaThumbnail *grid = nullptr;
    bool ok = false;
};

} // namespace

class TestThumbnailMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void entries_data();
    void entries();
    void deleteAsksFirst();
    void captionOpensNoMenu();
    void noMenuWithoutCustomPolicy();
    void hoverEndsWhenPointerLeaves();

private:
    QString root;
    QStringList opened;
};

void TestThumbnailMenu::initTestCase()
{
    QVERIFY(Database::instance());
    UtilHelper::instance();
    root = QDir::fromNativeSeparators(Settings::read(QStringLiteral("path")));
    // Takes the place of the real opener: the path is noted and success reported, so entries() can
    // compare what would have been opened. The lambda writes to this object's list, which init()
    // empties before each row.
    FileOpener::setOpener([this](const QString &path) {
        opened << path;
        return true;
    });
}

void TestThumbnailMenu::init()
{
    opened.clear();
}

void TestThumbnailMenu::entries_data()
{
    QTest::addColumn<bool>("store");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QStringList>("entries");
    // The entries are compared with their order. Without storing the last one is missing, not
    // merely disabled.
    const QStringList all{"Open", "Delete", "C-Store"};
    const QStringList noStore{"Open", "Delete"};
    QTest::newRow("open") << true << "Open" << true << all;
    QTest::newRow("open without C-Store") << false << "Open" << true << noStore;
    QTest::newRow("C-Store") << true << "C-Store" << true << all;
    // For the lost files nothing is created on disk. The menu still offers all entries, but
    // choosing one neither opens nor sends anything.
    QTest::newRow("open a lost file") << true << "Open" << false << all;
    QTest::newRow("C-Store a lost file") << true << "C-Store" << false << all;
}

void TestThumbnailMenu::entries()
{
    QFETCH(bool, store);
    QFETCH(QString, choice);
    QFETCH(bool, exists);
    QFETCH(QStringList, entries);
    // The row's name becomes the file name, so the rows do not share a file and a lost one is not
    // there from an earlier row.
    const QString file = QStringLiteral("%1/menu/%2.png").arg(root).arg(QTest::currentDataTag());
    if (exists)
        QVERIFY(makePicture(file, QSize(320, 180), Qt::darkRed));
    ShownGrid shown(store, true);
    QVERIFY(shown.ok);
    shown.grid->setRecords({file}, {"2024-06-14 09:00:00.000"}, false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    QSignalSpy stored(shown.grid, &ScrollAreaThumbnail::store);
    MenuChooser chooser(choice);
    QVERIFY(rightClick(tile(*shown.grid, 0, 0)));
    // One list inside the outer list: exactly one menu, with exactly these entries.
    QCOMPARE(chooser.menus, QList<QStringList>{entries});
    const bool opens = exists && choice == QLatin1String("Open");
    QCOMPARE(opened, opens ? QStringList{file} : QStringList());
    const bool sends = exists && choice == QLatin1String("C-Store");
    QCOMPARE(stored.count(), sends ? 1 : 0);
    if (sends)
        QCOMPARE(stored.first().first().toString(), file);
}

void TestThumbnailMenu::deleteAsksFirst()
{
    const QString file = root + "/1005_Eve/1005_240614/1005_240614120000.png";
    QVERIFY(makePicture(file, QSize(320, 180), Qt::darkRed));
    // The file is also entered as a record of the owner set below, so that the test can see both
    // the file and its database row go.
    QVERIFY(insertRecord("u-eve", "2024-06-14 12:00:00.000", file));
    ShownGrid shown(true, true);
    QVERIFY(shown.ok);
    shown.grid->setRecords({file}, {}, false);
    shown.grid->setOwner("u-eve");
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    {
        // "No" keeps everything.
        MenuChooser chooser(QStringLiteral("Delete"));
        BoxAnswerer boxes({false});
        QVERIFY(rightClick(tile(*shown.grid, 0, 0)));
        // The question may come up after the menu has closed, hence the wait for its title.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{"Confirm"}, TestWindows::timeoutMs);
        QCOMPARE(boxes.texts, QStringList{"Delete this record?"});
    }
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(tileFiles(*shown.grid), QStringList{file});
    {
        MenuChooser chooser(QStringLiteral("Delete"));
        BoxAnswerer boxes({true});
        QVERIFY(rightClick(tile(*shown.grid, 0, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(file), TestWindows::timeoutMs);
    }
    // The picture was the last one of the patient, so his whole folder has to be gone too, not
    // just the file.
    QVERIFY(!QFileInfo::exists(root + "/1005_Eve"));
    QList<QList<QVariant>> rows;
    QVERIFY(sql(QStringLiteral("SELECT file FROM recd WHERE file=?"), {file}, &rows));
    QCOMPARE(rows.size(), 0);
    // Objects given to deleteLater() live until this event is delivered. Sending it now makes sure
    // that a tile on its way out is no longer counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tileFiles(*shown.grid), QStringList());
}

void TestThumbnailMenu::captionOpensNoMenu()
{
    const QString file = root + "/caption/a.png";
    QVERIFY(makePicture(file, QSize(320, 180), Qt::darkRed));
    ShownGrid shown(true, true);
    QVERIFY(shown.ok);
    shown.grid->setRecords({file}, {"2024-06-14 09:00:00.000"}, false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    auto *caption = shown.grid->widget()->findChild<QLabel *>();
    QVERIFY(caption);
    MenuChooser chooser(QString{});
    QVERIFY(rightClick(caption));
    // Between the tiles neither.
    QVERIFY(rightClick(shown.grid->viewport()));
    // The same chooser sees the menu of the tile, so it would have seen those.
    QVERIFY(rightClick(tile(*shown.grid, 0, 0)));
    // Three clicks, one menu: the caption and the viewport gave none, while the tile did.
    QCOMPARE(chooser.menus.size(), 1);
}

void TestThumbnailMenu::noMenuWithoutCustomPolicy()
{
    const QString file = root + "/nopolicy/a.png";
    QVERIFY(makePicture(file, QSize(320, 180), Qt::darkRed));
    ShownGrid shown(true, false);
    QVERIFY(shown.ok);
    shown.grid->setRecords({file}, {}, false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    MenuChooser chooser(QString{});
    QVERIFY(rightClick(tile(*shown.grid, 0, 0)));
    QCOMPARE(chooser.menus.size(), 0);
}

void TestThumbnailMenu::hoverEndsWhenPointerLeaves()
{
    const QString file = root + "/hover/a.png";
    QVERIFY(makePicture(file, QSize(320, 180), Qt::darkRed));
    ShownGrid shown(false, false);
    QVERIFY(shown.ok);
    shown.grid->setRecords({file}, {}, false);
    QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*shown.grid), TestWindows::timeoutMs);
    ThumbnailWidget *t = tile(*shown.grid, 0, 0);
    // The look without hover, taken before the pointer comes over the tile; both later comparisons
    // are made against it.
    const QImage plain = t->grab().toImage();
    QCursor::setPos(t->mapToGlobal(t->rect().center()));
    hoverOver(t);
    QVERIFY(t->grab().toImage() != plain); // the hover veil
    // The pointer leaves without the tile hearing of it: the timer ends the hover.
    const QPoint away = shown.window.mapToGlobal(QPoint(shown.window.width() - 4, 590));
    QCursor::setPos(away);
    QTRY_VERIFY_WITH_TIMEOUT(t->grab().toImage() == plain, TestWindows::timeoutMs);
}

ORVEX_TEST_MAIN(TestThumbnailMenu)
#include "tst_thumbnailmenu.moc"
