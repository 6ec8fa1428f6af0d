/*
 * Shows the readings of one day or one month for one period in a fixed modal dialog. The
 * constructor places every label, the grid and the OK button, then calls FormCreate to set the
 * language's texts and fit the title beside its caption. ShowAverages fetches a listing from
 * ListAverages and keeps it in listing_. It then fills the grid, the title and the three averages,
 * clearing the grid first so it can be called again on the same dialog.
 */
#include "bpview/averages_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

#include "app/texts.h"
#include "bpview/bp_view_state.h"
#include "bpview/chart_text.h"
#include "widgets/date_text.h"

namespace halvaro::bpview {

using app::Text;
using app::TextKey;

namespace {

// The grid keeps at least 60 rows, empty ones included; a longer listing grows it.
constexpr int kRows = 60;
constexpr int kRowHeight = 31;
enum Column { ciTime = 0, ciPulse, ciSys, ciDia, ciMea, kColumns };
// These are the time, pulse, SYS, DIA and note widths; the note column also stretches to the
// grid's edge.
constexpr int kColumnWidths[kColumns] = {105, 51, 51, 51, 119};

QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry, int pixelSize,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(ChartFont(pixelSize, bold));
    label->setAlignment(align);
    return label;
}

}  // namespace

TfrmAverage::TfrmAverage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmAverage"));
    setFixedSize(463, 335);
    // A fixed window: a caption and a close button, nothing to maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    dateLabel =
        MakeLabel(this, "dateLabel", {16, 10, 60, 20}, 13, Qt::AlignLeft | Qt::AlignVCenter, true);
    lblDatetime = MakeLabel(this, "lblDatetime", {80, 10, 360, 20}, 13);
    // Three averages side by side: caption, large value, unit.
    struct Block {
        // Each block holds the addresses of member pointers, so the loop can store the labels it
        // creates straight into the members.
        QLabel** caption;
        const char* captionName;
        QLabel** value;
        const char* valueName;
        QLabel** unit;
        const char* unitName;
    } blocks[] = {{&tpulse, "tpulse", &lblPulse, "lblPulse", &tbpm, "tbpm"},
                  {&tsys, "tsys", &lblSys, "lblSys", &tmmHg1, "tmmHg1"},
                  {&tdia, "tdia", &lblDia, "lblDia", &tmmHg2, "tmmHg2"}};
    // Blocks step 145 to the right: pulse at 16, SYS at 161, DIA at 306.
    int x = 16;
    for (const Block& b : blocks) {
        *b.caption = MakeLabel(this, b.captionName, {x, 38, 60, 16}, 11);
        *b.value = MakeLabel(this, b.valueName, {x, 52, 70, 36}, 30,
                             Qt::AlignRight | Qt::AlignVCenter, true);
        *b.unit = MakeLabel(this, b.unitName, {x + 74, 68, 50, 16}, 11);
        x += 145;
    }
    sgRecords = new QTableWidget(kRows, kColumns, this);
    sgRecords->setObjectName(QStringLiteral("sgRecords"));
    sgRecords->setGeometry(16, 96, 431, 196);
    sgRecords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgRecords->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgRecords->verticalHeader()->hide();
    sgRecords->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sgRecords->setWordWrap(true);
    sgRecords->setFocusPolicy(Qt::NoFocus);
    for (int c = 0; c < kColumns; ++c) sgRecords->setColumnWidth(c, kColumnWidths[c]);
    sgRecords->horizontalHeader()->setStretchLastSection(true);
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(371, 300, 76, 26);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAverage::btnOKClick);
    // FormCreate must run after every widget exists, since it sets texts on all of them.
    FormCreate();
}

void TfrmAverage::FormCreate() {
    setWindowTitle(Text(TextKey::TextBpRecordList));
    dateLabel->setText(Text(TextKey::TextDate));
    // The title follows its caption, however long the caption's word.
    const int captionWidth =
        std::max(60, dateLabel->fontMetrics().horizontalAdvance(dateLabel->text()) + 4);
    dateLabel->resize(captionWidth, dateLabel->height());
    const int titleLeft = dateLabel->x() + captionWidth + 4;
    lblDatetime->setGeometry(titleLeft, lblDatetime->y(), width() - 16 - titleLeft,
                             lblDatetime->height());
    tpulse->setText(Text(TextKey::TextPulse));
    tsys->setText(Text(TextKey::TextSys));
    tdia->setText(Text(TextKey::TextDia));
    tbpm->setText(Text(TextKey::TextBpm));
    tmmHg1->setText(Text(TextKey::TextMmHg));
    tmmHg2->setText(Text(TextKey::TextMmHg));
    sgRecords->setHorizontalHeaderLabels({Text(TextKey::TextTime), Text(TextKey::TextPulse),
                                          Text(TextKey::TextSys), Text(TextKey::TextDia),
                                          Text(TextKey::TextMeasurementNote)});
    btnOK->setText(Text(TextKey::TextOk));
    ClearCells();
}

// clearContents keeps the row count, so it is reset to 60 after a longer listing.
void TfrmAverage::ClearCells() {
    sgRecords->clearContents();
    sgRecords->setRowCount(kRows);
}

void TfrmAverage::ShowAverages(bp::BpDayCache& cache, bp::RangeMode mode, bp::Date date,
                               int period) {
    listing_ = bp::ListAverages(cache, mode, date, period);
    ClearCells();
    // More rows than the grid holds: the grid grows.
    if (static_cast<int>(listing_.rows.size()) > kRows)
        sgRecords->setRowCount(static_cast<int>(listing_.rows.size()));
    // setItem gives the item's ownership to the grid, which deletes any item it replaces.
    const auto cell = [this](int row, int column, const QString& text, Qt::Alignment align) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(align);
        sgRecords->setItem(row, column, item);
    };
    const Qt::Alignment number = Qt::AlignRight | Qt::AlignVCenter;
    const QLocale locale = app::CurrentLocale();
    for (int row = 0; row < static_cast<int>(listing_.rows.size()); ++row) {
        const bp::AverageRow& r = listing_.rows[static_cast<std::size_t>(row)];
        // A month's listing names the day of each reading, in the
        // language's style ("05.12. 07:45:00").
        const QString time = QString::fromStdString(r.clock);
        cell(row, ciTime,
             listing_.monthListing
                 ? widgets::DayMonthText(ToQDate(r.day), locale) + QLatin1Char(' ') + time
                 : time,
             Qt::AlignLeft | Qt::AlignVCenter);
        // An error reading shows EE for pulse and -- for both pressures instead of its numbers.
        cell(row, ciPulse, r.error ? QStringLiteral("EE") : QString::number(r.pulse), number);
        cell(row, ciSys, r.error ? QStringLiteral("--") : QString::number(r.systolic), number);
        cell(row, ciDia, r.error ? QStringLiteral("--") : QString::number(r.diastolic), number);
        // The cell holds the note's lines, each ended by CR LF; the last
        // line end is not drawn, so two lines fit the row.
        const QString note = QString::fromLocal8Bit(r.note);
        cell(row, ciMea, note.trimmed(), Qt::AlignLeft | Qt::AlignVCenter);
        // The cell shows the trimmed note, while the full text with its line ends is kept under
        // Qt::UserRole.
        sgRecords->item(row, ciMea)->setData(Qt::UserRole, note);
        if (!r.note.empty()) sgRecords->item(row, ciMea)->setToolTip(note.trimmed());
    }
    // Leaves no current cell, so no row appears selected after filling.
    sgRecords->setCurrentCell(-1, -1);
    const TextKey periods[] = {TextKey::TextMorning, TextKey::TextDaytime, TextKey::TextEvening,
                               TextKey::TextNight};
    const QDate day = ToQDate(listing_.date);
    // A month listing is titled with month and year, any other with the full date; period & 3
    // keeps the index within the four names.
    lblDatetime->setText((listing_.monthListing ? widgets::MonthYearText(day, locale)
                                                : widgets::DateText(day, locale)) +
                         QStringLiteral(" ") + Text(periods[period & 3]));
    // Without averages the values are blanked, so none is left over from an earlier call.
    if (listing_.averages) {
        lblPulse->setText(QString::number(listing_.averages->pulse));
        lblSys->setText(QString::number(listing_.averages->systolic));
        lblDia->setText(QString::number(listing_.averages->diastolic));
    } else {
        for (QLabel* l : {lblPulse, lblSys, lblDia}) l->clear();
    }
}

void TfrmAverage::btnOKClick() {
    accept();
}

}  // namespace halvaro::bpview
