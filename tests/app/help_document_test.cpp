// Where the help button looks for the manual: the program's folder (a build
// folder), share/halvaro beside it (an installed program), then the
// desktop's data folders.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "app/help_document.h"
#include "support/temp_dir.h"

namespace halvaro::app {
namespace {

TEST(HelpDocument, LooksBesideTheProgramThenInItsShareFolder) {
    const QStringList folders = DefaultHelpFolders();
    const QString program = QCoreApplication::applicationDirPath();
    ASSERT_GE(folders.size(), 3);
    EXPECT_EQ(folders[0], program);
    EXPECT_EQ(folders[1], QDir::cleanPath(program + QStringLiteral("/../share/halvaro")));
    for (const QString& data : folders.mid(2))
        EXPECT_TRUE(data.endsWith(QStringLiteral("/halvaro")));
}

TEST(HelpDocument, TheFirstFolderHoldingItWins) {
    testing::TempDir a, b, c;
    const auto q = [](const testing::TempDir& d) {
        return QString::fromStdString(d.path().string());
    };
    EXPECT_TRUE(FindHelpDocument({q(a), q(b), q(c)}).isEmpty());
    testing::WriteText(c.path() / "Help_en.pdf", "%PDF");
    std::filesystem::create_directory(b.path() / "Help_en.pdf");  // a folder is no document
    EXPECT_EQ(FindHelpDocument({q(a), q(b), q(c)}), q(c) + QStringLiteral("/Help_en.pdf"));
    testing::WriteText(a.path() / "Help_en.pdf", "%PDF");
    EXPECT_EQ(FindHelpDocument({q(a), q(b), q(c)}), q(a) + QStringLiteral("/Help_en.pdf"));
}

}  // namespace
}  // namespace halvaro::app
