/*
 * Builds and runs the print job for the ticked ECG records. Every word on the page comes from the
 * current text table, including the finding names, and the table's language also picks the locale
 * used for dates. Ticked tree items become file paths under the user's ECG kind folder. The
 * printer's failure list becomes one warning that names each failed record by its month, day and
 * file.
 */
#include "app/ecg_print_flow.h"

#include "app/message_box.h"
#include "app/record_tree_view.h"
#include "app/session.h"
#include "app/texts.h"
#include "records/record_naming.h"
#include "widgets/date_text.h"

namespace halvaro::app {

namespace {

// "201703/09/101530.edf": enough to find the record in the tree.
QString PlaceInTree(const std::filesystem::path& path) {
    // Joins the month folder, day folder and file name with forward slashes on every platform.
    const std::filesystem::path day = path.parent_path();
    return QString::fromStdString(
        (day.parent_path().filename() / day.filename() / path.filename()).generic_string());
}

// The locale of the current language's table (":/lang/de.txt" gives "de"),
// so that the dates of a page are written as its words are.
QLocale CurrentLanguageLocale() {
    // The tag is the last path segment of the table's resource path, cut at its first dot.
    const QString path = ReadLanguageTable(CurrentLanguage()).resourcePath;
    const QString tag = path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    // A path with no usable tag falls back to the default QLocale.
    return tag.isEmpty() ? QLocale() : widgets::LocaleOfLanguageTag(tag);
}

}  // namespace

// Filled afresh on each call, so a language change shows on the next print.
ecgview::EcgPageTexts EcgPageTextsFromTable() {
    ecgview::EcgPageTexts t;
    t.title = Text(TextKey::TextElectrocardiograph);
    t.userName = Text(TextKey::TextUserName);
    t.gender = Text(TextKey::TextGender);
    t.male = Text(TextKey::TextMale);
    t.female = Text(TextKey::TextFemale);
    t.birthDate = Text(TextKey::TextBirthDate);
    t.height = Text(TextKey::TextHeight);
    t.weight = Text(TextKey::TextWeight);
    t.bmi = Text(TextKey::TextBmi);
    t.recordedFrom = Text(TextKey::TextRecordedFrom);
    t.heartRate = Text(TextKey::TextHeartRate);
    t.bpm = Text(TextKey::TextBpm);
    t.cm = Text(TextKey::TextCm);
    t.kg = Text(TextKey::TextKg);
    // Taken from VerdictWordsFromTable, so the page words the sources and findings exactly as that
    // function does.
    t.verdicts = VerdictWordsFromTable();
    t.paperSpeedGain = Text(TextKey::TextPaperSpeedGain);
    t.zoomFactor = Text(TextKey::TextZoomFactor);
    t.filterZeroPhase = Text(TextKey::TextFilterZeroPhase);
    t.filterStandard = Text(TextKey::TextFilterStandard);
    t.filterLowCut = Text(TextKey::TextFilterLowCut);
    t.statisticsLine = Text(TextKey::TextRhythmStatisticsLine);
    t.statisticsDetail = Text(TextKey::TextRhythmStatisticsDetail);
    t.note = Text(TextKey::TextMeasurementNote);
    t.pageOfPages = Text(TextKey::TextPageOfPages);
    t.printedOn = Text(TextKey::TextPrintedOn);
    // Dates on the page follow the table's language, not the system locale.
    t.locale = CurrentLanguageLocale();
    return t;
}

ecgview::VerdictWords VerdictWordsFromTable() {
    ecgview::VerdictWords w;
    w.recorder = Text(TextKey::TextSourceRecorder);
    w.analysis = Text(TextKey::TextSourceAnalysis);
    w.noFindings = Text(TextKey::TextFindingNone);
    w.bpm = Text(TextKey::TextBpm);
    // In the order of records::EcgFinding.
    const TextKey keys[] = {TextKey::TextFindingNoResult, TextKey::TextFindingNotAnalysable,
                            TextKey::TextFindingUnstable, TextKey::TextFindingWeak,
                            TextKey::TextFindingFast,     TextKey::TextFindingSlow,
                            TextKey::TextFindingPause,    TextKey::TextFindingIrregular,
                            TextKey::TextFindingRhythm,   TextKey::TextFindingWaveform};
    // Breaks the build when the number of findings changes and this list does not follow. The
    // order of the keys still has to match records::EcgFinding by hand.
    static_assert(std::size(keys) == records::kEcgFindingCount);
    // findings[i] receives the text for the i-th key, in the order of the list above.
    for (std::size_t i = 0; i < std::size(keys); ++i) w.findings[i] = Text(keys[i]);
    return w;
}

std::vector<std::filesystem::path> EcgPrintList(const QTreeWidget* tree,
                                                const std::filesystem::path& userFolder) {
    std::vector<std::filesystem::path> paths;
    // Without a user folder no path can be built, so nothing is listed even when items are ticked.
    if (userFolder.empty()) return paths;
    const std::filesystem::path kindFolder = userFolder / std::string(records::kEcgKindFolder);
    // The paths keep the order in which CheckedRecords returns the ticked items.
    for (const records::RecordRef& ref : CheckedRecords(tree))
        paths.push_back(records::RecordPathOf(kindFolder, ref));
    return paths;
}

void PrintTickedEcgRecords(const QTreeWidget* tree, const AppSession& session, int zoom,
                           TMessageBoxForm& messageBox, QWidget* parent,
                           const ecgview::PrintDialogRunner& dialog) {
    const std::vector<std::filesystem::path> paths = EcgPrintList(tree, session.userFolder());
    // When nothing is ticked, the select-to-print note is shown and no print dialog opens.
    if (paths.empty()) {
        messageBox.ShowMessageBox(Text(TextKey::TextSelectToPrint), TMessageBoxForm::kInformation,
                                  TMessageBoxForm::kOkOnly);
        return;
    }
    ecgview::EcgPrintJob job;
    job.texts = EcgPageTextsFromTable();
    job.user = ecgview::EcgPrintUser::Of(session.loggedInUser);
    job.zoom = zoom;
    const auto report = ecgview::PrintEcgRecords(paths, job, parent, dialog);
    // Nothing more is shown when no report comes back or when the report lists no failures.
    if (!report || report->failures.empty()) return;
    QString text = Text(TextKey::TextPrintFailed);
    // Each failure adds a line such as "201703/09/101530.edf: " followed by the printer's message.
    for (const ecgview::EcgPrintFailure& f : report->failures)
        text += QLatin1Char('\n') + PlaceInTree(f.path) + QStringLiteral(": ") +
                QString::fromStdString(f.message);
    messageBox.ShowMessageBox(text, TMessageBoxForm::kWarning, TMessageBoxForm::kOkOnly);
}

}  // namespace halvaro::app
