// The main window at every size, from the keyboard and for screen readers,
// and what it remembers from one run to the next.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "app/about.h"
#include "app/ble/sniffer_form.h"
#include "app/data_list_tabs.h"
#include "app/gui_support.h"
#include "app/login_window.h"
#include "app/main_shortcuts.h"
#include "app/main_window.h"
#include "app/main_window_layout.h"
#include "app/main_window_state.h"
#include "app/message_box.h"
#include "app/texts.h"
#include "app/welcome.h"
#include "app/window_placement.h"
#include "bpview/bp_views.h"
#include "bpview/trend_panel.h"
#include "ecgview/strip_panel.h"
#include "support/temp_dir.h"
#include "widgets/anchor_layout.h"

namespace halvaro::app {
namespace {

using testing::FakeDeviceLink;
using testing::FastOptions;
using testing::ModalScript;
using testing::TempDir;

// Fixture for the window tests: each test gets a fresh temporary documents folder, the application
// paths derived from it and a seeded user. Members are built in declaration order, so docs exists
// before the constructor passes its path to AppPathsFor.
class WindowFit : public ::testing::Test {
protected:
    WindowFit() : paths(config::AppPathsFor(docs.path())) {
        // Seeds the user that Start signs in as; the state test later looks this user up in the
        // saved per-user settings.
        EXPECT_TRUE(testing::SeedAdaLovelace(paths));
    }
    // Runs after every test, a failed one included, so a test that loads another language never
    // leaves it loaded for the tests that follow.
    void TearDown() override { LoadLanguageTexts(kEnglishLanguageId); }

    // Builds the main window the way a user reaches it. The modal script is armed first, to wait
    // for the welcome window and then press the login button. FormCreate then runs the start-up
    // that shows those windows. The window owns the fake device link, but the link's state lives
    // in the fixture.
    std::unique_ptr<TECGMain> Start() {
        ModalScript script;
        script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
            login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        });
        // The fake link writes into the fixture's link member, which outlives any window a test
        // keeps.
        auto main = std::make_unique<TECGMain>(FastOptions(docs.path()),
                                               std::make_unique<FakeDeviceLink>(&link));
        EXPECT_TRUE(main->FormCreate());
        return main;
    }
    // Finds a widget by object name among all descendants; a missing name records a non-fatal
    // failure naming it and returns null.
    static QWidget* Child(QWidget* window, const char* name) {
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Resizes as a window manager would and lets the layout run.
    static void ResizeTo(QWidget* window, QSize size) {
        window->resize(size);
        // Delivers the resize event, then activates the top layout if there is one, so child
        // geometries are final before the caller reads them.
        QApplication::processEvents();
        if (window->layout()) window->layout()->activate();
    }

    TempDir docs;
    config::AppPaths paths;
    FakeDeviceLink::State link;
};

// Object names of the function panel's picture buttons; the smallest-window test checks that each
// lies wholly inside the window.
constexpr const char* kFunctionButtons[] = {"imgUser", "imgDownload", "imgSettings", "imgPrint",
                                            "imgHelp", "imgAbout",    "imgDel"};

TEST(AnchoredRects, FollowTheirEdges) {
    using namespace widgets;
    const QRect r(10, 20, 100, 50);
    struct Case {
        unsigned anchors;
        QRect expected;
    };
    const Case cases[] = {
        {kAnchorTopLeft, r},
        {kAnchorRight | kAnchorTop, {40, 20, 100, 50}},
        {kAnchorLeft | kAnchorBottom, {10, 10, 100, 50}},
        {kAnchorAll, {10, 20, 130, 40}},
        {kAnchorRight | kAnchorTop | kAnchorBottom, {40, 20, 100, 40}},
    };
    // Anchored shifts or stretches a rectangle by a width change of 30 and a height change of −10.
    // An edge anchored only on the far side moves: right without left takes x from 10 to 40, and
    // bottom without top takes y from 20 to 10. Anchored on both sides, the rectangle stretches
    // instead, so kAnchorAll gives 130 x 40.
    for (const Case& c : cases) EXPECT_EQ(Anchored(r, c.anchors, 30, -10), c.expected) << c.anchors;
}

TEST_F(WindowFit, GrowsAroundTheViewsAndComesBackToItsDesign) {
    auto main = Start();
    const QRect designList = Child(main.get(), "pnlDataList")->geometry();
    const QRect designFunc = Child(main.get(), "pnlFunc")->geometry();
    // Pixels per major column at the design size, kept so the check below can confirm the chart
    // scales in proportion.
    const double designPixelsPerSecond = main->stripPanel().chartGeometry().MajorColumn();

    // From the 1022 x 641 design size, 1600 x 1000 adds 578 across and 359 down; those two growths
    // recur in every expectation below.
    ResizeTo(main.get(), {1600, 1000});
    const QRect list = Child(main.get(), "pnlDataList")->geometry();
    // The data list stays as wide as designed, keeps its distance from the right edge and takes
    // all the extra height. The function panel moves by the full growth, the status panel moves
    // only down, and the ECG panel stretches both ways.
    EXPECT_EQ(list.width(), designList.width());
    EXPECT_EQ(main->width() - list.right(), 1022 - designList.right());
    EXPECT_EQ(list.height(), designList.height() + 359);
    EXPECT_EQ(Child(main.get(), "pnlFunc")->geometry(), designFunc.translated(578, 359));
    EXPECT_EQ(Child(main.get(), "pnlStatus")->geometry(), QRect(15, 568 + 359, 649, 57));
    EXPECT_EQ(Child(main.get(), "pnlECG")->size(), QSize(761 + 578, 521 + 359));
    // The chart grows and keeps its proportions: still one second per major
    // column, the trace scaled with it.
    const ecgview::StripGeometry chart = main->stripPanel().chartGeometry();
    EXPECT_GT(chart.width, 713);
    // The height stays 0.6 of the width, truncated to an int, and a major column grows by the same
    // factor as the width over its design 713 pixels.
    EXPECT_EQ(chart.height, static_cast<int>(0.6 * chart.width));
    EXPECT_DOUBLE_EQ(chart.MajorColumn() / designPixelsPerSecond, chart.width / 713.0);
    // The rendered chart image follows the new chart width.
    EXPECT_EQ(main->stripPanel().images().chart.width(), chart.width);
    // The trend chart takes the room too (laid out when the BP tab shows).
    main->findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);
    // Index 1 is the BP tab. The trend chart is laid out only once it shows, so events are
    // processed before its width is read, and repaint makes it compute the layout checked next.
    QApplication::processEvents();
    EXPECT_EQ(Child(main.get(), "imgBPTrend")->width(), 761 + 578);
    main->bpViews().trendPanel().chart().repaint();
    EXPECT_EQ(main->bpViews().trendPanel().chart().layout().width, 761 + 578);
    // Back to the ECG tab, as at the start, before the window returns to its design size.
    main->findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(0);

    ResizeTo(main.get(), kMainWindowDesignSize);
    // Shrinking back gives exactly the design rectangles, with no drift left over from the growth.
    EXPECT_EQ(Child(main.get(), "pnlDataList")->geometry(), designList);
    EXPECT_EQ(Child(main.get(), "pnlFunc")->geometry(), designFunc);
    EXPECT_EQ(main->stripPanel().chartGeometry().width, 713);
    // QRect::bottom is top + height − 1, so the memo ends on the last row of a panel as tall as
    // the design list.
    EXPECT_EQ(Child(main.get(), "pnlMemo")->geometry().bottom(), designList.height() - 1);
}

TEST_F(WindowFit, TheSmallestWindowFitsALaptopAt125PercentWithEveryControlInside) {
    auto main = Start();
    // 1366 x 768 at 125 %: 1093 x 614 logical pixels, less a title bar and a
    // task bar of about 35 pixels each.
    const QSize laptop(1366 * 4 / 5, 768 * 4 / 5 - 70);
    // With integer division the target is 1092 x 544: 1366 * 4 / 5 = 1092, and 768 * 4 / 5 − 70 =
    // 614 − 70.
    EXPECT_LE(main->minimumSize().width(), laptop.width());
    EXPECT_LE(main->minimumSize().height(), laptop.height());
    ResizeTo(main.get(), main->minimumSize());
    // The window takes its minimum size exactly, so every check below runs at the smallest size a
    // user can reach.
    EXPECT_EQ(main->size(), main->minimumSize());
    std::vector<const char*> controls(std::begin(kFunctionButtons), std::end(kFunctionButtons));
    for (const char* name : {"languageBtn", "imgUsb", "HeartRate", "OK", "Waveform", "pnlMemo",
                             "tabDataList", "ZoomIn", "ECGColor"})
        controls.push_back(name);
    for (const char* name : controls) {
        QWidget* w = Child(main.get(), name);
        // Maps each control's top-left corner into window coordinates, so the tested rectangle is
        // the control's extent in the window, not in its parent panel.
        const QRect inWindow(w->mapTo(main.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(main->rect().contains(inWindow))
            << name << " at " << inWindow.x() << "," << inWindow.y();
    }
    // At the minimum size the strip chart is narrower than its 713-pixel design width.
    EXPECT_LT(main->stripPanel().chartGeometry().width, 713);
}

TEST_F(WindowFit, KeysDoWhatTheirButtonsDoAndTheTooltipsSaySo) {
    auto main = Start();
    // The shortcut text is built with NativeText because its spelling differs between platforms,
    // so the tooltip is checked against whatever this platform prints.
    const QString print = Child(main.get(), "imgPrint")->toolTip();
    EXPECT_TRUE(
        print.contains(QKeySequence(Qt::CTRL | Qt::Key_P).toString(QKeySequence::NativeText)))
        << print.toStdString();
    EXPECT_TRUE(Child(main.get(), "imgHelp")->toolTip().endsWith(QStringLiteral("(F1)")));
    EXPECT_TRUE(Child(main.get(), "imgDel")->toolTip().contains(QStringLiteral("Del")));

    // Window shortcuts fire only in the active window, so the test activates it and gives the data
    // list focus before sending keys.
    main->activateWindow();
    QApplication::setActiveWindow(main.get());
    Child(main.get(), "DataList")->setFocus();
    // Ctrl+Tab moves from tab 0 to tab 1, and a second press wraps back to 0.
    QTest::keyClick(main.get(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(main->currentTab(), 1);
    QTest::keyClick(main.get(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(main->currentTab(), 0);

    // Delete with nothing ticked says so, as the button does.
    ModalScript script;
    // The script expects a message box with exactly this text; done() below is true only once that
    // box has been shown and answered.
    script.message(QStringLiteral("Please select the file(s) for deletion."));
    QTest::keyClick(Child(main.get(), "DataList"), Qt::Key_Delete);
    EXPECT_TRUE(script.done());

    // Zoom keys work only while a recording shows (the buttons are hidden
    // otherwise).
    QTest::keyClick(main.get(), Qt::Key_Plus);
    EXPECT_EQ(main->stripPanel().viewSettings().zoomLevel(), 2);

    // Typing in the note keeps its characters.
    auto* memo = Child(main.get(), "Memo1");
    // The memo is enabled by hand. Plus is also a window key that zooms, and here it must reach
    // the editor as text instead.
    memo->setEnabled(true);
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("+-"));
    EXPECT_EQ(static_cast<QPlainTextEdit*>(memo)->toPlainText(), QStringLiteral("+-"));

    QApplication::setActiveWindow(main.get());
    // The window is activated again after the message box, then Ctrl+Q must hide it.
    QTest::keyClick(main.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(main->isVisible());
}

TEST_F(WindowFit, TabGoesThroughTheWindowInReadingOrder) {
    auto main = Start();
    main->activateWindow();
    QApplication::setActiveWindow(main.get());
    QWidget* first = Child(main.get(), "tabDataList");
    first->setFocus();
    std::vector<std::string> order;
    // At most 40 Tab presses, so a focus chain that never returns to the first widget still ends;
    // the loop stops as soon as focus comes back to it.
    for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        const std::string name = focus->objectName().toStdString();
        // Checked before recording, so the first widget is listed once; the empty-order test lets
        // the first pass record it.
        if (!order.empty() && focus == first) break;
        order.push_back(name);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    std::string seen;
    for (const std::string& n : order) seen += n + " ";
    const std::vector<std::string> expected = {
        "tabDataList", "DataList",    "CtlImg",   "Memo1",   "languageBtn", "imgUser",
        "imgDownload", "imgSettings", "imgPrint", "imgHelp", "imgAbout",    "imgDel"};
    // The zoom buttons are hidden without a recording; the disabled memo is
    // skipped.
    std::vector<std::string> reached;
    // Only the expected names are kept, in the order reached, so other focusable widgets may lie
    // between them without failing the test.
    for (const std::string& n : order)
        if (std::find(expected.begin(), expected.end(), n) != expected.end()) reached.push_back(n);
    std::vector<std::string> wanted;
    // Memo1 is dropped from the wanted order because it is disabled without a recording and Tab
    // skips it.
    for (const std::string& n : expected)
        if (n != "Memo1") wanted.push_back(n);
    EXPECT_EQ(reached, wanted) << seen;
    // Space on a focused picture button presses it.
    ModalScript script;
    // Space on the focused About button must open the About dialog; the script accepts the dialog
    // to close it.
    script.expect<TAbout>([](TAbout* about) { about->accept(); });
    Child(main.get(), "imgAbout")->setFocus();
    QTest::keyClick(Child(main.get(), "imgAbout"), Qt::Key_Space);
    EXPECT_TRUE(script.done());
}

// Every control a screen reader can land on, without a name.
void CollectUnnamed(QAccessibleInterface* node, std::vector<std::string>& out, int depth = 0) {
    // Recursion stops at a null node or deeper than 30 levels.
    if (!node || depth > 30) return;
    static const QAccessible::Role kControls[] = {
        QAccessible::PushButton,  QAccessible::Button,   QAccessible::CheckBox,
        QAccessible::RadioButton, QAccessible::ComboBox, QAccessible::EditableText,
        QAccessible::List,        QAccessible::Tree,     QAccessible::Table,
        QAccessible::PageTabList, QAccessible::SpinBox,  QAccessible::Slider,
    };
    // A node counts if its role is one of these controls or if it can take focus. It is reported
    // when it is visible and its name is blank after trimming.
    const bool control =
        std::find(std::begin(kControls), std::end(kControls), node->role()) != std::end(kControls);
    const bool focusable = node->state().focusable;
    if ((control || focusable) && !node->state().invisible &&
        node->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject* object = node->object();
        // Each entry gives the class and object name, or ? when the node has no QObject, plus the
        // numeric role, so a failure shows which widget to fix.
        out.push_back((object ? object->metaObject()->className() + std::string(" ") +
                                    object->objectName().toStdString()
                              : std::string("?")) +
                      " role " + std::to_string(node->role()));
    }
    // Visits every child, so controls nested inside panels are checked too.
    for (int i = 0; i < node->childCount(); ++i) CollectUnnamed(node->child(i), out, depth + 1);
}

std::vector<std::string> UnnamedControls(QWidget* window) {
    std::vector<std::string> out;
    CollectUnnamed(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += n + "; ";
    return s;
}

TEST_F(WindowFit, ScreenReadersFindANameForEveryControl) {
    auto main = Start();
    // The streamed message is evaluated only on failure, which is why the tree is walked a second
    // time there to print the offenders.
    EXPECT_TRUE(UnnamedControls(main.get()).empty()) << Joined(UnnamedControls(main.get()));
    // The picture buttons are buttons, the heart rate reads with its caption.
    QAccessibleInterface* del = QAccessible::queryAccessibleInterface(Child(main.get(), "imgDel"));
    // Picture buttons report the Button role and carry a description besides their name.
    EXPECT_EQ(del->role(), QAccessible::Button);
    EXPECT_FALSE(del->text(QAccessible::Description).isEmpty());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(Child(main.get(), "HeartRate"))
                    ->text(QAccessible::Name)
                    .startsWith(QStringLiteral("Heart Rate")));

    // The BP tab's charts and their controls.
    main->findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);
    // Each pass checks the view shown now, then clicks the named picture if it exists and is
    // visible. The check comes before the click, so the view opened by the last click is not
    // checked in this loop.
    for (const char* view : {"imgTStatistic", "imgSWho", "imgWTrend"}) {
        EXPECT_TRUE(UnnamedControls(main.get()).empty()) << Joined(UnnamedControls(main.get()));
        if (auto* next = main->findChild<PictureView*>(QString::fromLatin1(view));
            next && next->isVisible())
            emit next->clicked();
    }

    // The dialogs are checked once built but not shown; the BLE form gets no parent and no link,
    // and ApplyTexts fills in its texts before the check.
    TAbout about(main.get());
    EXPECT_TRUE(UnnamedControls(&about).empty()) << Joined(UnnamedControls(&about));
    TMessageBoxForm box(main.get());
    EXPECT_TRUE(UnnamedControls(&box).empty()) << Joined(UnnamedControls(&box));
    TSnifferForm ble(nullptr, nullptr);
    ble.ApplyTexts();
    EXPECT_TRUE(UnnamedControls(&ble).empty()) << Joined(UnnamedControls(&ble));
}

TEST_F(WindowFit, TheBleWindowSpeaksTheLanguageAndOpensBesideTheMainWindow) {
    // Loads the language whose texts the expectations below show. Known log keys are translated,
    // and an unknown one such as EVT_WRITE_DATA:3 comes back unchanged.
    LoadLanguageTexts(1031);
    EXPECT_EQ(BleLogLineText("BLE_SCANNING"), QStringLiteral("Suche nach Messgeräten…"));
    EXPECT_EQ(BleLogLineText("Established"), QStringLiteral("Verbunden"));
    EXPECT_EQ(BleLogLineText("EVT_WRITE_DATA:3"), QStringLiteral("EVT_WRITE_DATA:3"));
    TSnifferForm ble(nullptr, nullptr);
    ble.ApplyTexts();
    EXPECT_EQ(ble.windowTitle(), QStringLiteral("BLE-Verbindung"));
    // English again before the placement cases.
    LoadLanguageTexts(kEnglishLanguageId);

    const QRect screen(0, 0, 1920, 1040);
    struct Case {
        QRect anchor;
        QPoint expected;
    };
    const Case cases[] = {
        {{100, 100, 1022, 641}, {1130, 100}},  // room on the right
        {{800, 100, 1022, 641}, {112, 100}},   // room on the left only
        {{0, 0, 1900, 1000}, {1240, 0}},       // no room: at the screen's right edge
        {{1300, 900, 500, 300}, {612, 640}},   // kept inside the screen
    };
    // BesidePosition places a 680 x 400 window 8 pixels past the anchor's right side (100 + 1022 +
    // 8 = 1130). Failing that, it goes 8 pixels left of the anchor (800 − 8 − 680 = 112), or else
    // flush with the screen's right edge (1920 − 680 = 1240). The y follows the anchor's top but
    // is pulled up to fit, so 900 becomes 1040 − 400 = 640.
    for (const Case& c : cases)
        EXPECT_EQ(BesidePosition(c.anchor, {680, 400}, screen), c.expected) << c.anchor.x();
}

TEST_F(WindowFit, TheWindowRemembersItsPlaceZoomPaperAndOpenBranches) {
    {
        auto main = Start();
        ResizeTo(main.get(), {1200, 700});
        main->stripPanel().SetZoomLevel(3);
        main->stripPanel().SetPaperColourValue("0");
        main->close();
    }
    const MainWindowState saved = MainWindowState::Load(paths);
    EXPECT_FALSE(saved.geometry.isEmpty());
    EXPECT_EQ(saved.zoom, 3);
    EXPECT_EQ(saved.paperColour, "0");
    // Per-user settings are keyed by user name and hold exactly one entry for the seeded user.
    ASSERT_EQ(saved.users.count("Ada Lovelace"), 1u);
    EXPECT_EQ(saved.users.at("Ada Lovelace").bpRange, 1);

    auto again = Start();
    // A second start restores the saved size, zoom and paper colour; afterwards no name in the
    // application folder may contain .window.ini.
    EXPECT_EQ(again->size(), QSize(1200, 700));
    EXPECT_EQ(again->stripPanel().viewSettings().zoomLevel(), 3);
    EXPECT_EQ(again->stripPanel().viewSettings().paperColourValue(), "0");
    // The file is one of ours: no temporary left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(paths.applicationFolder))
        EXPECT_EQ(entry.path().filename().string().find(".window.ini"), std::string::npos);
}

TEST(SaveDialogs, StartInTheLastFolderOrInDocuments) {
    TempDir last;
    // An existing last folder is used as is, and a missing one falls back to the Documents
    // location; the file name is appended either way.
    EXPECT_EQ(
        SuggestedSavePath(QString::fromStdString(last.path().string()), QStringLiteral("a.csv")),
        QString::fromStdString((last.path() / "a.csv").string()));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(SuggestedSavePath(QStringLiteral("/no/such/folder"), QStringLiteral("a.csv")),
              QDir(documents).filePath(QStringLiteral("a.csv")));
}

}  // namespace
}  // namespace halvaro::app
