// Every text of every language fits the control that shows it, at the
// control's own font. All misfits are listed (language, window, control,
// key, overflow in pixels) so that a translator sees them at once.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/about.h"
#include "app/ble/sniffer_form.h"
#include "app/device_window_support.h"
#include "app/download/download_form.h"
#include "app/gui_support.h"
#include "app/language_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/painted_texts.h"
#include "app/session.h"
#include "app/settings/settings_form.h"
#include "app/texts.h"
#include "app/user_window.h"
#include "app/welcome.h"
#include "bp/trend.h"
#include "bpview/averages_window.h"
#include "bpview/bp_report.h"
#include "bpview/bp_views.h"
#include "bpview/trend_panel.h"
#include "records/record_summary.h"
#include "support/temp_dir.h"

namespace halvaro::app {
namespace {

using testing::ModalScript;

// The key whose text (in the current language) the control shows.
QString KeyOf(const QString& shown) {
    // Tries every TextKey in order. The first key whose non-empty text equals the shown text, or
    // starts it, is named, so a short text that prefixes another can be named in its place.
    for (int i = 0; i < static_cast<int>(TextKey::Count); ++i) {
        const QString& text = Text(static_cast<TextKey>(i));
        if (!text.isEmpty() && (shown == text || shown.startsWith(text)))
            return QString::fromLatin1(TextKeyName(static_cast<TextKey>(i)).data());
    }
    return QStringLiteral("(no key)");
}

class TextWidths : public ::testing::Test {
protected:
    // Each test switches languages, so English is restored afterwards.
    void TearDown() override { LoadLanguageTexts(kEnglishLanguageId); }

    // How far the text of each text control of `window` runs past its room.
    void Measure(QWidget* window, const QString& language) {
        // Polishing applies the style first, so the font metrics below are those of the control's
        // own font.
        window->ensurePolished();
        for (QWidget* w : window->findChildren<QWidget*>()) {
            w->ensurePolished();
            QString text;
            int room = 0;
            int needed = 0;
            if (auto* label = qobject_cast<QLabel*>(w)) {
                // Wrapped labels break instead of overflowing, and empty ones show nothing, so
                // both are skipped.
                if (label->wordWrap() || label->text().isEmpty()) continue;
                text = label->text();
                // A label far taller than wide (a chart's axis unit) draws
                // its text turned upright: its room is its height.
                const QRect box = label->contentsRect();
                const bool upright = box.height() > 3 * box.width();
                // For example, a 20 by 100 label counts as upright, so its room is 100 less twice
                // its margin.
                room = (upright ? box.height() : box.width()) - 2 * label->margin();
                needed = label->fontMetrics().horizontalAdvance(text);
            } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
                auto* button = static_cast<QAbstractButton*>(w);
                if (button->text().isEmpty()) continue;
                text = button->text();
                const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
                // The room for the text is the widget width less the indicator width and the
                // indicator-to-label spacing.
                const int indicator =
                    w->style()->pixelMetric(
                        check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                        nullptr, w) +
                    w->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing
                                                  : QStyle::PM_RadioButtonLabelSpacing,
                                            nullptr, w);
                room = w->width() - indicator;
                needed = button->fontMetrics().horizontalAdvance(text);
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                if (button->text().isEmpty()) continue;
                text = button->text();
                // The button's contents rectangle, less two pixels either
                // side so the text does not touch the frame.
                QStyleOptionButton option;
                option.initFrom(button);
                // The auto-default feature is passed on, because it can change the contents
                // rectangle the style reports.
                option.features = button->autoDefault() ? QStyleOptionButton::AutoDefaultButton
                                                        : QStyleOptionButton::None;
                room =
                    w->style()->subElementRect(QStyle::SE_PushButtonContents, &option, w).width() -
                    4;
                needed = button->fontMetrics().horizontalAdvance(text);
            } else {
                continue;
            }
            // Text exactly as wide as its room passes.
            if (needed > room)
                misfits << QStringLiteral("%1 %2 %3 %4 \"%5\": %6 px too wide")
                               .arg(language, window->objectName(), w->objectName(), KeyOf(text),
                                    text)
                               .arg(needed - room);
        }
    }

    // The signal-quality note is drawn into the picture `UnstableImg` at a
    // font and place of its own.
    void MeasureQualityNote(QWidget* main, int languageId, const QString& language) {
        const QWidget* picture = main->findChild<QWidget*>(QStringLiteral("UnstableImg"));
        ASSERT_NE(picture, nullptr);
        // Font size and left offsets of the two notes are chosen per language.
        const records::QualityNotePlacement place = records::QualityNotePlacementFor(languageId);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(place.fontPixelSize);
        const QFontMetrics metrics(font);
        const struct {
            TextKey key;
            int left;
        } notes[] = {{TextKey::TextWeakSignals, place.weakLeft},
                     {TextKey::TextUnstableSignals, place.unstableLeft}};
        for (const auto& note : notes) {
            // For example, left 10, a text 300 px wide and a 305 px picture give 5 px too wide.
            const int overflow =
                note.left + metrics.horizontalAdvance(Text(note.key)) - picture->width();
            if (overflow > 0)
                misfits << QStringLiteral("%1 TECGMain UnstableImg %2 \"%3\": %4 px too wide")
                               .arg(language, QString::fromLatin1(TextKeyName(note.key).data()),
                                    Text(note.key))
                               .arg(overflow);
        }
    }

    // The words the trend chart paints (day and month labels, the month
    // names and years of its separators, the unit captions): inside the
    // chart and clear of each other, for a month whose separator stands in
    // the last column and for a year.
    void MeasureTrend(const QString& language) {
        using namespace std::chrono;
        const struct {
            bp::RangeMode mode;
            bp::Date start;
        } ranges[] = {{bp::RangeMode::Month, 2017y / March / 3d},
                      {bp::RangeMode::Year, 2016y / April / 1d}};
        for (const auto& r : ranges) {
            bp::TrendResult trend;
            trend.mode = r.mode;
            trend.date = r.start;
            // One column per day or month of the range.
            const int n = bp::GeometryOf(r.mode).columns;
            for (int k = 0; k < n; ++k) {
                bp::TrendColumn column;
                column.date = r.mode == bp::RangeMode::Year ? bp::AddMonths(r.start, k)
                                                            : bp::AddDays(r.start, k);
                // Every column gets the same single reading, so each column and its labels are
                // drawn.
                column.periods[0] = {130.0f, 85.0f, 70.0f, 1};
                trend.columns.push_back(column);
            }
            trend.axis = bp::MakeTrendAxis(200, 140);
            bpview::TrendChartView chart(nullptr);
            // The chart is drawn at a fixed size, so results do not depend on the screen.
            chart.resize(761, 437);
            chart.SetTrend(trend, bp::kAllPeriods);
            // Records the text and box of each string the chart draws.
            testing::PaintedTexts painted(chart.width(), chart.height());
            chart.render(&painted);
            const QRectF inside(0, 0, chart.width(), chart.height());
            const auto& texts = painted.texts();
            EXPECT_FALSE(texts.empty());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const QString where =
                    QStringLiteral("%1 imgBPTrend %2 \"%3\"")
                        .arg(language, QLatin1String(bp::RangeModeName(r.mode).data()),
                             texts[i].text);
                if (!inside.contains(texts[i].box))
                    misfits << where + QStringLiteral(": outside the chart");
                // Starting j after i compares each pair of texts once.
                for (std::size_t j = i + 1; j < texts.size(); ++j)
                    if (texts[i].box.intersects(texts[j].box))
                        misfits << where + QStringLiteral(": overlaps \"%1\"").arg(texts[j].text);
            }
        }
    }

    QStringList misfits;
};

TEST_F(TextWidths, EveryTextFitsItsControlInEveryLanguage) {
    testing::TempDir docs;
    AppSession session;
    session.paths = config::AppPathsFor(docs.path());
    ASSERT_TRUE(testing::SeedAdaLovelace(session.paths));
    for (const LanguageChoice& language : AvailableLanguages()) {
        const QString name = QString::number(language.languageId);
        // Texts are loaded before each window is built, so every window is made in that language.
        LoadLanguageTexts(language.languageId);

        TECGMain main(testing::FastOptions(docs.path()), MakeDeviceLink(std::nullopt));
        main.ApplyLanguage(language.languageId);
        Measure(&main, name);
        MeasureQualityNote(&main, language.languageId, name);
        TfrmMultiLanguage chooser(session.paths, {});
        Measure(&chooser, name);
        TAbout about;
        Measure(&about, name);
        TWelcome splash([] {});
        Measure(&splash, name);
        TfrmLogin login(session, [] {});
        // FormCreate fills the login window before it is measured.
        login.FormCreate();
        Measure(&login, name);
        TfrmUser user(session);
        Measure(&user, name);
        MeasureTrend(name);
        Measure(&main.bpViews().averagesWindow(), name);
        bpview::TBPReport report;
        report.FormCreate(QDate(2016, 3, 7));
        Measure(&report, name);

        // The device windows on an ECG recorder, and the BP monitor's settings.
        device::DeviceLinkState state;
        testing::InfoFields fields;
        testing::SetInformation(state, fields);
        TDownload download(state, device::DownloadTarget{});
        Measure(&download, name);
        // Fixed clock for both settings windows.
        const auto clock = [] { return LocalDateTime{2026, 12, 13, 9, 41, 0}; };
        TSetting ecgSettings(state, clock);
        Measure(&ecgSettings, name);
        // The same state is switched to a blood pressure model for TSettingKamo.
        fields.model = "BPM-01";
        testing::SetInformation(state, fields);
        TSettingKamo bpSettings(state, clock);
        Measure(&bpSettings, name);
        TSnifferForm sniffer(&state, nullptr);
        Measure(&sniffer, name);

        ModalScript script;
        // The box is modal, so it is measured inside the script callback while shown, then
        // accepted so ShowMessageBox returns.
        script.expect<TMessageBoxForm>([&](TMessageBoxForm* box) {
            Measure(box, name);
            box->accept();
        });
        TMessageBoxForm box;
        box.ShowMessageBox(Text(TextKey::TextConnectDevice), TMessageBoxForm::kConfirmation,
                           TMessageBoxForm::kOkCancel);
    }
    // All misfits of every language are reported together in a single failure.
    EXPECT_TRUE(misfits.isEmpty()) << misfits.size() << " misfit(s):\n"
                                   << misfits.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace halvaro::app
