// The print button on the ECG tab: the ticked records, last in the tree
// first, one page each with the logged-in user's details; the message when
// nothing is ticked; nothing at all when the dialog is cancelled. The print
// dialog is a double that sends the printer's output to a PDF file, which
// poppler's tools read back.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdio>

#include "app/ecg_print_flow.h"
#include "app/gui_support.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/record_folder_fixture.h"
#include "app/record_tree_view.h"
#include "app/welcome.h"
#include "config/app_config.h"
#include "users/users_file.h"

namespace halvaro::app {
namespace {

namespace fs = std::filesystem;
using testing::FakeDeviceLink;
using testing::FastOptions;
using testing::ModalScript;
using testing::TempDir;
using testing::WriteText;

// This runs a shell command and collects all of its standard output. If popen fails it returns an
// empty string, and the finds that use it then fail.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Passing the same page to -f and -l extracts that one page. -layout keeps the columns on a line,
// the trailing "-" sends the text to stdout, and the quotes keep a path with spaces whole.
std::string PageText(const fs::path& pdf, int page) {
    return Output("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) +
                  " '" + pdf.string() + "' -");
}

class EcgPrint : public ::testing::Test {
protected:
    // The data path file points the program at docs/store/, with language 1033. There is a single
    // user, Ada. The print test expects height index 130 to show as 170(cm) and weight index 60 as
    // 70(kg); 70 / 1.70² ≈ 24.2 is the BMI checked on each page.
    EcgPrint() : paths(config::AppPathsFor(docs.path())) {
        WriteText(paths.dataPathFile(), (docs.path() / "store").string() + "/");
        WriteText(paths.languageFile(), "1033\n");
        users::UserRecord ada;
        ada.setFirstName("Ada");
        ada.setLastName("Lovelace");
        ada.bytes[60] = 2;  // neither male nor female
        ada.setBirthIndexes(115, 11, 9);
        ada.setHeightIndex(130);
        ada.setWeightIndex(60);
        EXPECT_TRUE(users::AppendUser(paths.usersFile(), ada).ok());
        folder = testing::WriteRecordFolder(docs.path() / "store" / "DATA" / "Ada Lovelace");
    }

    // The script for the welcome and login windows must be in place before FormCreate, because
    // creating the main window opens them. The stubbed print dialog counts each time it is shown
    // and sends the output to pdf. It returns acceptDialog, so a test can simulate a cancel.
    void Start() {
        ModalScript script;
        script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
            login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        });
        main = std::make_unique<TECGMain>(FastOptions(docs.path()),
                                          std::make_unique<FakeDeviceLink>(&link));
        ASSERT_TRUE(main->FormCreate());
        ecgTree = main->findChild<QTreeWidget*>(QStringLiteral("DataList"));
        ASSERT_NE(ecgTree, nullptr);
        main->setPrintDialog([this](QPrinter& printer, QWidget*) {
            ++dialogsShown;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return acceptDialog;
        });
    }
    // The tree runs from the user at the top level, then month, then day, then record.
    QTreeWidgetItem* Record(int month, int day, int record) {
        return ecgTree->topLevelItem(0)->child(month)->child(day)->child(record);
    }

    TempDir docs;
    config::AppPaths paths;
    testing::RecordFolder folder;
    FakeDeviceLink::State link;
    std::unique_ptr<TECGMain> main;
    QTreeWidget* ecgTree = nullptr;
    fs::path pdf = docs.path() / "printed.pdf";
    int dialogsShown = 0;
    bool acceptDialog = true;
};

TEST_F(EcgPrint, NothingTickedAsksForASelection) {
    Start();
    ModalScript script;
    script.message(QStringLiteral("Please select the file(s) to print."));
    main->imgPrintClick();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(dialogsShown, 0);
}

// The two ticked records are on different days. Page 1 must hold the later one, 19:45:30, because
// printing goes last in the tree first.
TEST_F(EcgPrint, TickedRecordsPrintLastInTheTreeFirstWithTheUsersDetails) {
    Start();
    Record(0, 0, 0)->setCheckState(0, Qt::Checked);  // 2017-03-09 08:05:10
    Record(0, 1, 0)->setCheckState(0, Qt::Checked);  // 2017-03-10 19:45:30
    main->imgPrintClick();
    ASSERT_EQ(dialogsShown, 1);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_NE(Output("pdfinfo '" + pdf.string() + "'").find("Pages:           2"),
              std::string::npos);
    const std::string first = PageText(pdf, 1), second = PageText(pdf, 2);
    EXPECT_NE(first.find("19:45:30"), std::string::npos) << first;
    EXPECT_NE(second.find("08:05:10"), std::string::npos) << second;
    for (const std::string& page : {first, second}) {
        EXPECT_NE(page.find("Electrocardiograph"), std::string::npos);
        EXPECT_NE(page.find("Ada Lovelace"), std::string::npos);
        EXPECT_NE(page.find("170(cm)"), std::string::npos);
        EXPECT_NE(page.find("70(kg)"), std::string::npos);
        EXPECT_NE(page.find("24.2"), std::string::npos);
        // Gender code 2: the caption alone.
        EXPECT_NE(page.find("Gender :"), std::string::npos);
        EXPECT_EQ(page.find("Male"), std::string::npos);
        EXPECT_EQ(page.find("Female"), std::string::npos);
    }
}

TEST_F(EcgPrint, ACancelledDialogPrintsNothing) {
    Start();
    acceptDialog = false;
    Record(0, 0, 0)->setCheckState(0, Qt::Checked);
    main->imgPrintClick();
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_FALSE(fs::exists(pdf));
}

// The first record's file is deleted after the tree was filled. The box names it, and the
// remaining record still prints as one page.
TEST_F(EcgPrint, ARecordGoneSinceTheTreeWasFilledIsNamedAndTheRestPrints) {
    Start();
    Record(0, 0, 0)->setCheckState(0, Qt::Checked);
    Record(0, 1, 0)->setCheckState(0, Qt::Checked);
    fs::remove(folder.ecg[0]);
    ModalScript script;
    script.expect<TMessageBoxForm>([](TMessageBoxForm* box) {
        const QString text = box->findChild<MessageText*>(QStringLiteral("Msg"))->text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("These records could not be printed:")));
        EXPECT_TRUE(text.contains(QStringLiteral("201703/09/080510.edf"))) << text.toStdString();
        box->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    main->imgPrintClick();
    EXPECT_TRUE(script.done());
    EXPECT_NE(Output("pdfinfo '" + pdf.string() + "'").find("Pages:           1"),
              std::string::npos);
}

// Each name encodes i seconds as hours, minutes and seconds. The last one, i = 3000, gives 00, 50
// and 00, so "005000.edf" comes out first and "000000.edf" last.
TEST(EcgPrintList, EveryTickedRecordCountsLastFirst) {
    // More than the 3000 a print list once held.
    records::RecordTree model;
    model.months.push_back({"201703", "2017 / 03", {{"09", {}}}});
    auto& day = model.months[0].days[0].records;
    for (int i = 0; i < 3001; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d%02d%02d.edf", i / 3600, i / 60 % 60, i % 60);
        day.push_back({name, records::RecordItemText(name), records::kRecordPicture});
    }
    QTreeWidget tree;
    FillRecordTree(&tree, QStringLiteral("Ada Lovelace"), model);
    tree.topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Ticking the top item does not tick its children here, so CheckSubtree is called to spread
    // the tick to every record.
    CheckSubtree(tree.topLevelItem(0));
    const auto paths = EcgPrintList(&tree, "/data/Ada Lovelace");
    ASSERT_EQ(paths.size(), 3001u);
    EXPECT_EQ(paths.front(), fs::path("/data/Ada Lovelace/ECG/201703/09/005000.edf"));
    EXPECT_EQ(paths.back(), fs::path("/data/Ada Lovelace/ECG/201703/09/000000.edf"));
    EXPECT_TRUE(EcgPrintList(&tree, {}).empty());  // no usable user folder
}

}  // namespace
}  // namespace halvaro::app
