// Every text the user sees, looked up by key in the table of the current
// language. The tables are compiled into the program's resources
// (":/lang/<tag>.txt", one "Key=Text" per line, see util/language_file.h) and
// read when a language is loaded; every table carries every key below.
// The English texts here are what a key shows when a table lacks it.
//
// Windows read their texts when they are created; the main window rewrites
// its texts whenever the language changes.
#pragma once

#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

namespace halvaro::app {

// The keys of the language tables and their English texts, in table order.
// Leading blanks are part of the texts.
#define HALVARO_LANGUAGE_TEXTS(X)                                                               \
    X(TextDataList, "Data List")                                                                \
    X(TextMeasurementNote, "Measurement Note")                                                  \
    X(TextRecordedAt, "Recorded at")                                                            \
    X(TextHeartRate, "Heart Rate")                                                              \
    X(TextConnectionStatus, "Connection Status :")                                              \
    X(TextBradycardia, "Bradycardia")                                                           \
    X(TextTachycardia, "Tachycardia")                                                           \
    X(TextPause, "Pause")                                                                       \
    X(TextConfiguration, "Configuration")                                                       \
    X(TextDownload, "Download")                                                                 \
    X(TextHigh, "High")                                                                         \
    X(TextMiddle, "Middle")                                                                     \
    X(TextLow, "Low")                                                                           \
    X(TextTotalFiles, "Total File(s)")                                                          \
    X(TextTotalSize, "Total Size")                                                              \
    X(TextFile, "File")                                                                         \
    X(TextSize, "Size")                                                                         \
    X(TextBytes, "Byte(s)")                                                                     \
    X(TextDeleteAfterDownload, " Delete data after download complete.")                         \
    X(TextCancel, "Cancel")                                                                     \
    X(TextName, "Name")                                                                         \
    X(TextOk, "OK")                                                                             \
    X(TextSynchronizeWithPc, "Synchronize with PC")                                             \
    X(TextIdNumber, "ID Number")                                                                \
    X(TextMid, "MID")                                                                           \
    X(TextKeyBeep, " Key Beep")                                                                 \
    X(TextHeartBeatBeep, "  Heart Beat Beep")                                                   \
    X(TextOn, "On")                                                                             \
    X(TextOff, "Off")                                                                           \
    X(TextDefault, " Default")                                                                  \
    X(TextBackToDefault, " Back to the default setting.")                                       \
    X(TextDateTime, "Date / Time")                                                              \
    X(TextVersion, "Version")                                                                   \
    X(TextFirmwareVersion, "Firmware Version")                                                  \
    X(TextInitializing, "Initializing")                                                         \
    X(TextDeviceInformation, "Device Information")                                              \
    X(TextAbout, "About")                                                                       \
    X(TextUnitSec, "Unit : sec")                                                                \
    X(TextWeakSignals, "Weak signals")                                                          \
    X(TextUnstableSignals, "Unstable signals")                                                  \
    X(TextEmptyNote, "")                                                                        \
    X(TextElectrocardiograph, "Electrocardiograph")                                             \
    X(TextAlreadyRunning, "The Program is already Executing !")                                 \
    X(TextRunningError, "Program Running Error, Error Code : ")                                 \
    X(TextConnectDevice, "Make sure your device is connected.")                                 \
    X(TextDeviceErased, "All the data in your device is erased.")                               \
    X(TextEraseFailed, "Erase failed.")                                                         \
    X(TextDownloadCompleted, "Download completed.")                                             \
    X(TextDownloadCanceled, "The download has been canceled.")                                  \
    X(TextSettingSucceeded, "Setting succeeded.")                                               \
    X(TextSettingFailed, "Setting failed.")                                                     \
    X(TextConfirmDelete, "Are you sure to delete the selected file(s)?")                        \
    X(TextSelectForDeletion, "Please select the file(s) for deletion.")                         \
    X(TextSelectToPrint, "Please select the file(s) to print.")                                 \
    X(TextNoPdfViewer, "No PDF viewer was found. Please install one to read the help document.") \
    X(TextHelpMissing,                                                                          \
      "The help document \"Help_en.pdf\" was not found. Please reinstall the program.")          \
    X(TextWeek, "Week")                                                                         \
    X(TextMonth, "Month")                                                                       \
    X(TextYear, "Year")                                                                         \
    X(TextDateFrom, "Date from")                                                                \
    X(TextMorning, "Morning")                                                                   \
    X(TextDaytime, "Daytime")                                                                   \
    X(TextEvening, "Evening")                                                                   \
    X(TextNight, "Night")                                                                       \
    X(TextLogIn, "Log in")                                                                      \
    X(TextUserName, "User Name")                                                                \
    X(TextFirstName, "First Name")                                                              \
    X(TextLastName, "Last Name")                                                                \
    X(TextGender, "Gender")                                                                     \
    X(TextBirthDate, "Birth Date")                                                              \
    X(TextHeight, "Height")                                                                     \
    X(TextWeight, "Weight")                                                                     \
    X(TextMale, "Male")                                                                         \
    X(TextFemale, "Female")                                                                     \
    X(TextTrendAnalysis, "Trend Analysis")                                                      \
    X(TextStatisticAnalysis, "Statistic Analysis")                                              \
    X(TextDistributionAnalysis, "Distribution Analysis")                                        \
    X(TextCm, "cm")                                                                             \
    X(TextKg, "kg")                                                                             \
    X(TextUser, "User")                                                                         \
    X(TextBpRecordList, "BP Record List")                                                       \
    X(TextBpReport, "BP Report")                                                                \
    X(TextMorningEveningComparison, "Morning-Evening Comparison")                               \
    X(TextMax, "Max")                                                                           \
    X(TextMin, "Min")                                                                           \
    X(TextAvg, "Avg")                                                                           \
    X(TextTimeFormat, "Time Format")                                                            \
    X(Text12Hour, "12-hour")                                                                    \
    X(Text24Hour, "24-hour")                                                                    \
    X(TextOptimal, "Optimal")                                                                   \
    X(TextNormal, "Normal")                                                                     \
    X(TextHighNormal, "High Normal")                                                            \
    X(TextStage1, "Stage1")                                                                     \
    X(TextStage2, "Stage2")                                                                     \
    X(TextStage3, "Stage3")                                                                     \
    X(TextTotal, "Total")                                                                       \
    X(TextWhoClassification, "Classification of measurements")                                  \
    X(TextDifference, "Difference")                                                             \
    X(TextAverage, "Average")                                                                   \
    X(TextPulseUnit, "PULSE(min)")                                                              \
    X(TextBpUnit, "BP(mmHg)")                                                                   \
    X(TextPulse, "PULSE")                                                                       \
    X(TextSys, "SYS")                                                                           \
    X(TextDia, "DIA")                                                                           \
    X(TextBpm, "bpm")                                                                           \
    X(TextMmHg, "mmHg")                                                                         \
    X(TextJan, "JAN")                                                                           \
    X(TextFeb, "FEB")                                                                           \
    X(TextMar, "MAR")                                                                           \
    X(TextApr, "APR")                                                                           \
    X(TextMay, "MAY")                                                                           \
    X(TextJun, "JUN")                                                                           \
    X(TextJul, "JUL")                                                                           \
    X(TextAug, "AUG")                                                                           \
    X(TextSep, "SEP")                                                                           \
    X(TextOct, "OCT")                                                                           \
    X(TextNov, "NOV")                                                                           \
    X(TextDec, "DEC")                                                                           \
    X(TextWhoNote1, "The World Health Organization (WHO) developed ")                           \
    X(TextWhoNote2, "the following blood pressure classification.")                             \
    X(TextDate, "Date")                                                                         \
    X(TextTime, "Time")                                                                         \
    X(TextBmi, "BMI")                                                                           \
    X(TextOf, "of")                                                                             \
    X(TextRecordedFrom, "Recorded from")

// The program's further texts: captions, messages and notes of its own.
#define HALVARO_PROGRAM_TEXTS(X)                                                               \
    X(TextCaption, "Halvaro")                                                                  \
    X(TextLanguage, "Language")                                                                \
    X(TextSelectLanguage, "Select Language")                                                   \
    X(TextEcgTab, "ECG")                                                                       \
    X(TextBpTab, "BP")                                                                         \
    X(TextBpmInParentheses, "(bpm)")                                                           \
    X(TextDataRoot, "Data")                                                                    \
    X(TextCaptionWarning, "Warning")                                                           \
    X(TextCaptionError, "Error")                                                               \
    X(TextCaptionInformation, "Information")                                                   \
    X(TextCaptionConfirmation, "Confirmation")                                                 \
    X(TextAccountTaken, "Account has already been taken.")                                     \
    X(TextCannotReadUsers, "Can not read user information from User.ini!")                     \
    X(TextSaveLanguageFailed, "Fail to save language information to file!")                    \
    X(TextDataPathUnreadable, "The data folder setting could not be read:")                    \
    X(TextDataPathFallback, "The measurements are kept in %1 for now.")                        \
    X(TextUsersFileError, "The user list could not be saved:")                                 \
    X(TextUserNameUnusable, "This name cannot name a folder:")                                 \
    X(TextRecordMissing, "This record is no longer there:")                                    \
    X(TextRecordUnreadable, "This record cannot be shown:")                                    \
    X(TextRecordNotStored, "The results could not be stored:")                                 \
    X(TextNoteUnreadable, "The note cannot be read.")                                          \
    X(TextNoteNotSaved, "The note could not be saved:")                                        \
    X(TextDeleteFailed, "These files could not be deleted:")                                   \
    X(TextPrintFailed, "These records could not be printed:")                                  \
    X(TextMonitorUnavailable, "This copy runs without a monitor.")                             \
    X(TextDemoCaption, "demo mode, emulated %1")                                               \
    X(TextEmulatorUnavailable, "Demo mode: the emulated monitor could not be started.")        \
    X(TextEnterDeviceId, "Please input a value for Device ID.")                                \
    X(TextEnterTachycardia, "Please input a value for Tachycardia.")                           \
    X(TextEnterBradycardia, "Please input a value for Bradycardia.")                           \
    X(TextEnterPause, "Please input a value for Pause.")                                       \
    X(TextTachycardiaWholeNumber, "Tachycardia must be a whole number.")                       \
    X(TextBradycardiaWholeNumber, "Bradycardia must be a whole number.")                       \
    X(TextPauseWholeNumber, "Pause must be a whole number.")                                   \
    X(TextDeviceIdLength, "Device ID must have 8 characters.")                                 \
    X(TextPauseTooLong, "Pause must be below 6 seconds.")                                      \
    X(TextPauseTooShort, "Pause must be at least 2 seconds.")                                  \
    X(TextTachycardiaTooHigh, "Tachycardia must be 190 or less.")                              \
    X(TextBradycardiaTooLow, "Bradycardia must be 30 or more.")                                \
    X(TextTachycardiaBelowBradycardia, "Tachycardia must not be below Bradycardia.")           \
    X(TextDownloadIncomplete, "Download finished, but %1 of %2 record(s) could not be saved.") \
    X(TextDeviceKept, "Nothing was erased from your device.")                                  \
    X(TextNoMeasurementsInPeriod, "No measurements in this period")                            \
    X(TextExportCsv, "Export CSV")                                                             \
    X(TextCsvFiles, "CSV files (*.csv)")                                                       \
    X(TextExportFailed, "The CSV file could not be written:")                                  \
    X(TextGuidelineAverage, "Home average (guideline): %1/%2 mmHg")                            \
    X(TextGuidelineBasis, "mornings and evenings %1, %2 readings")                             \
    X(TextGuidelineHigh, "at or above 135/85")                                                 \
    X(TextGuidelineTooFew, "Home average (guideline): at least %1 readings needed")            \
    X(TextGuidelineTooFewBasis, "mornings and evenings %1, %2 so far")                         \
    X(TextExportFindings, "Export findings as CSV\u2026")                                      \
    X(TextFindingsExportFailed, "The findings could not be exported:")                         \
    X(TextRhythmStatisticsLine, "RR %1 ms  SDNN %2 ms  RMSSD %3 ms  pNN50 %4 %")               \
    X(TextRhythmStatisticsDetail,                                                              \
      "Heart rate %1 to %3 bpm, mean %2 bpm, from %4 normal "                                  \
      "intervals")                                                                             \
    X(TextBloodPressureReport, "Blood Pressure Report")                                        \
    X(TextReportPrintFailed, "The report could not be printed.")                               \
    X(TextTipUser, "Your user details")                                                        \
    X(TextTipDownload, "Download the measurements from the monitor")                           \
    X(TextTipSettings, "Settings of the monitor")                                              \
    X(TextTipPrint, "Print")                                                                   \
    X(TextTipHelp, "Help")                                                                     \
    X(TextTipDelete, "Delete the ticked measurements")                                         \
    X(TextTipZoomIn, "Zoom in")                                                                \
    X(TextTipZoomOut, "Zoom out")                                                              \
    X(TextTipZoomReset, "Normal size")                                                         \
    X(TextTipPaperColour, "Switch the paper colour")                                           \
    X(TextTipNotePanel, "Show or hide the note")                                               \
    X(TextFoundOk, "The heart rate and rhythm are within the limits.")                         \
    X(TextFoundSlow, "The heart rate was slower than the lower limit.")                        \
    X(TextFoundFast, "The heart rate was faster than the upper limit.")                        \
    X(TextFoundPause, "A pause between beats was found.")                                      \
    X(TextFoundRhythm, "An irregular rhythm was found.")                                       \
    X(TextFoundWaveform, "Extra beats of a different shape were found.")                       \
    X(TextNotFoundOk, "The recording was not rated normal.")                                   \
    X(TextNotFoundSlow, "No slow heart rate was found.")                                       \
    X(TextNotFoundFast, "No fast heart rate was found.")                                       \
    X(TextNotFoundPause, "No pause was found.")                                                \
    X(TextNotFoundRhythm, "No irregular rhythm was found.")                                    \
    X(TextNotFoundWaveform, "No extra beats of a different shape were found.")                 \
    X(TextDemoStatus, "Demo mode: emulated %1")                                                \
    X(TextSelectRecording, "Select a recording in the Data List")                              \
    X(TextNoRecordingsYet, "No recordings yet: connect your monitor and press Download")       \
    X(TextLicence, "Licence: %1")                                                              \
    X(TextSourceCode, "Source code: %1")                                                       \
    X(TextBleLinkCaption, "BLE link")                                                          \
    X(TextBleTest, "Test")                                                                     \
    X(TextBleScan, "Scan")                                                                     \
    X(TextBleLink, "Link")                                                                     \
    X(TextBleTerminate, "Terminate")                                                           \
    X(TextBleClear, "Clear")                                                                   \
    X(TextBlePacketsPerSecond, "%1 packets/s")                                                 \
    X(TextDownloadSaveFailed, "%1 of %2 record(s) could not be saved in the data folder.")      \
    X(TextDownloadMonitorLost, "The monitor stopped answering or was disconnected: %1 of %2 record(s) were not received.") \
    X(TextDownloadBleLost, "The BLE link to the monitor dropped: %1 of %2 record(s) were not received.") \
    X(TextDownloadChecksumFailed, "Records kept arriving damaged (checksum errors): %1 of %2 record(s) were not received.") \
    X(TextDownloadNotReceived, "The monitor announced %2 record(s) but did not send %1 of them.") \
    X(TextDownloadNotVerified, "The saved files did not read back as they were received.")      \
    X(TextNoRecordsOnDevice, "The monitor holds no records.")                                   \
    X(TextConfirmDeleteToTrash,                                                                 \
      "Delete %1 selected record(s) with their notes?\nThey are moved to the trash, "           \
      "from where they can be restored.")                                                       \
    X(TextConfirmDeleteForGood,                                                                 \
      "Delete %1 selected record(s) with their notes?\nThere is no trash for this "             \
      "folder: they cannot be restored.")                                                       \
    X(TextAppFolderUnusable,                                                                    \
      "The program cannot keep its files in\n%1\n(%2).\nPress OK to choose another "            \
      "folder for this run, or Cancel to quit.")                                                \
    X(TextChooseAppFolder, "Choose a folder for the program's settings and users")              \
    X(TextBleNotLinked, "Not linked")                                                           \
    X(TextBleSearching, "Searching for monitors\u2026")                                         \
    X(TextBleSearchDone, "Search finished")                                                     \
    X(TextBleLinking, "Linking to the monitor\u2026")                                           \
    X(TextBleLinked, "Linked")                                                                  \
    X(TextBleUnlinking, "Ending the link\u2026")                                                \
    X(TextBleDevices, "Monitors found")                                                         \
    X(TextBleMessages, "Messages of the link")                                                  \
    X(TextBleSignal, "Radio signal")                                                            \
    /* new texts go above this line */

enum class TextKey {
#define HALVARO_TEXT_KEY(key, english) key,
    // The language texts expand before the program texts, both here and in kDefinitions, and this
    // shared order keeps enumerator values and definition entries paired. A new key needs only one
    // X line in either list. It then gets an enumerator, a name and an English fallback at once,
    // and a table without it shows the English text. Every listed line ends in a backslash, and
    // the list closes with a comment inside the macro, so a line can be appended without editing
    // the one before it.
    HALVARO_LANGUAGE_TEXTS(HALVARO_TEXT_KEY) HALVARO_PROGRAM_TEXTS(HALVARO_TEXT_KEY)
#undef HALVARO_TEXT_KEY
        Count
};

// The identifier of the first entry in the language list in texts.cpp. That entry is also what any
// unknown identifier falls back to for its table tag 'en' and its locale 'en_US'. The current
// table is filled with this language before any LoadLanguageTexts call, and LanguageTable's
// tableLanguageId defaults to it.
inline constexpr int kEnglishLanguageId = 1033;
// The same identifier as the language list's entry whose table is ':/lang/zh_TW.txt' and whose
// locale is zh_TW.
inline constexpr int kTraditionalChineseLanguageId = 1028;

// The text of `key` in the current language.
const QString& Text(TextKey key);

// The key's name as the tables spell it ("TextDataList").
std::string_view TextKeyName(TextKey key);

// Makes `languageId` the current language and fills the table for it; an
// identifier without a table of its own gets the English texts (the current
// language is still that identifier).
void LoadLanguageTexts(int languageId);
// Returns the identifier last given to LoadLanguageTexts, or 1033 before any call. It is the
// requested identifier, not the table that was read. After LoadLanguageTexts(9999) it returns 9999
// while Text shows English, and CurrentLocale falls back to en_US through the same list lookup. In
// that case it matches no LanguageChoice's languageId.
int CurrentLanguage();

// One entry of the language window's list.
struct LanguageChoice {
    // Points at a string literal in the program's fixed language table, so it never dangles and
    // needs no copy. The names differ in length, such as 'EItem' and 'SRBItem', and are used
    // exactly as spelled.
    const char* itemName;  // "GBItem"
    // Decoded from UTF-8 on each AvailableLanguages call. It is the language's own name, unchanged
    // whatever the current language is, and its capitalisation varies from entry to entry as
    // given.
    QString text;          // "English", each name in its own script
    // The value that LoadLanguageTexts and LocaleOfLanguage take. Every identifier in the list is
    // distinct and is found by the lookup, so choosing from this list never reaches the English
    // fallback.
    int languageId;        // 1033
};
// The languages the language window offers, in list order.
std::vector<LanguageChoice> AvailableLanguages();

// The table `languageId` reads, as the program would load it: its own, or
// the English one for an identifier without a table.
struct LanguageTable {
    // The identifier of the table actually read: the request itself when the language list has it,
    // otherwise 1033. ReadLanguageTable(9999) thus reports 1033 and ':/lang/en.txt', so comparing
    // this value with the request shows whether the fallback was used.
    int tableLanguageId = kEnglishLanguageId;
    // Built as ':/lang/' plus the entry's table tag plus '.txt', so 2052 reads ':/lang/zh_CN.txt'
    // and 3098 reads ':/lang/sr_Latn.txt'. The tag is not always the language part of the locale.
    // LoadLanguageTexts puts this path in front of each problem it sends to qWarning.
    QString resourcePath;        // ":/lang/de.txt"
    // Holds one text per key, indexed by the key's enumerator value, and always exactly as many
    // texts as there are keys. The English texts are filled in before the resource is opened, so a
    // table that cannot be read still yields a complete English set. A text the file supplies
    // replaces the English one, converted from UTF-8.
    std::vector<QString> texts;  // by key; a key the table lacks shows English
    // One line per problem. When the resource cannot be opened, this holds the single 'cannot be
    // read: ' line with the file error, and every text stays English; otherwise it holds the
    // parser's problems. Problems never stop a load: LoadLanguageTexts logs each one and installs
    // the texts anyway.
    QStringList problems;        // unreadable table, unknown and missing keys
};
// Reads and parses the resource on each call and leaves the current language untouched, so a table
// can be inspected without switching to it. The language resources are registered on the first
// call. LoadLanguageTexts calls it and then installs the returned texts.
LanguageTable ReadLanguageTable(int languageId);

}  // namespace halvaro::app
