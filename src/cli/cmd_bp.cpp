// halvaro-cli bp and averages: the figures of the BP views and of the
// averages window, from a user's folder, as JSON, text or CSV.
#include <fmt/format.h>

#include <iostream>

#include "bp/averages.h"
#include "bp/guideline_average.h"
#include "bp/measurement_csv.h"
#include "bp/statistics.h"
#include "bp/trend.h"
#include "bp/who_distribution.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "records/record_naming.h"
#include "users/user_lookup.h"

namespace halvaro::cli {

namespace {

using nlohmann::ordered_json;
using namespace halvaro::bp;

// Indexed by the quantity number q in BpJson, so the order of these keys must follow the quantity
// order of the statistics arrays, and there must be at least kQuantityCount of them; each key
// names one quantity's member under a period.
constexpr const char* kQuantityKeys[] = {"sys", "dia", "pulse"};

// CLI11 fills these through the shared pointer made in RegisterBpCommands, and RunBp reads them
// once; periods keeps "MDEN", every day period, when --periods is not given.
struct BpOptions {
    std::string dataFolder, user, from, range = "month", periods = "MDEN";
    bool json = false, csv = false;
};

// With month set, RunAverages asks ListAverages for RangeMode::Year; without it, for
// RangeMode::Week.
struct AveragesOptions {
    std::string dataFolder, user, date, period;
    bool month = false, json = false;
};

// The user's BP folder; a message when the user has no folder.
std::optional<std::filesystem::path> BpFolderOf(const std::string& dataFolder,
                                                const std::string& user) {
    // The name is checked before it is joined to the data folder, so a rejected name never reaches
    // the directory test below; the validator's own message follows the option name.
    if (auto valid = users::ValidateUserFolderName(user); !valid) {
        PrintError("--user: " + valid.error().message);
        return std::nullopt;
    }
    const std::filesystem::path userFolder = std::filesystem::path(dataFolder) / user;
    std::error_code ec;
    // The error_code overload of is_directory does not throw, so a failing filesystem test is
    // reported the same way as a missing folder.
    if (user.empty() || !std::filesystem::is_directory(userFolder, ec)) {
        PrintError("no folder for user \"" + user + "\" in " + std::string(dataFolder));
        return std::nullopt;
    }
    // Only the path is built here; whether the BP kind folder exists inside the user's folder is
    // not checked.
    return userFolder / records::kBpKindFolder;
}

// Names on the error output what the days read held besides readings. A
// day folder that cannot be read leaves the figures incomplete: that is a
// failure, not an empty day.
int ReportProblems(const BpDayCache& cache) {
    // Starts at success and becomes kExitBadInput at the first unreadable folder; later skipped
    // files never set it back, so one unreadable folder fails the command even after the figures
    // were printed.
    int exit = 0;
    for (const BpDayCache::Problem& p : cache.Problems()) {
        if (p.folderUnreadable) {
            PrintError(p.reason + " (its readings are missing from these figures)");
            exit = kExitBadInput;
        } else {
            // A skipped file is only a warning: the exit status stays as it was.
            PrintError("skipped " + p.path.string() + ": " + p.reason);
        }
    }
    return exit;
}

// A missing value becomes the text "--" rather than null, unlike the guideline average below, so a
// reader of "comparison" must accept a string where a number may stand.
ordered_json ComparisonJson(const ComparisonValue& v) {
    const auto value = [](const std::optional<int>& x) {
        return x ? ordered_json(*x) : ordered_json("--");
    };
    return {{"difference", value(v.difference)}, {"average", value(v.average)}};
}

// The members appear in the order they are set here, because ordered_json keeps insertion order.
// The trend and WHO parts get the shown filter; the statistics and the guideline average are
// computed without it.
ordered_json BpJson(BpDayCache& cache, RangeMode mode, Date date, const PeriodFilter& shown) {
    ordered_json out;
    out["range"] = std::string(RangeModeName(mode));
    // The bounds come from RangeStart and RangeLastDay for the mode, so they are the range
    // actually covered, which need not begin on the --from date.
    out["from"] = IsoDate(RangeStart(mode, date));
    out["to"] = IsoDate(RangeLastDay(mode, date));

    const TrendResult trend = ComputeTrend(cache, mode, date);
    ordered_json columns = ordered_json::array();
    for (const TrendColumn& column : trend.columns) {
        ordered_json c;
        c["date"] = IsoDate(column.date);
        // A hidden period is left out of the column entirely, not written empty: with the filter
        // "MN", each column holds the date and two period members.
        for (int p = 0; p < kDayPeriodCount; ++p) {
            if (!shown[static_cast<std::size_t>(p)]) continue;
            const TrendCell& cell = column.periods[static_cast<std::size_t>(p)];
            c[std::string(PeriodKey(p))] = {{"sys", cell.systolic},
                                            {"dia", cell.diastolic},
                                            {"pulse", cell.pulse},
                                            {"count", cell.count}};
        }
        columns.push_back(std::move(c));
    }
    out["trend"] = std::move(columns);
    // The axis maxima and labels come from ComputeTrend with the columns, so they fit the same
    // range.
    out["axis"] = {{"bpMax", trend.axis.bpMax},
                   {"pulseMax", trend.axis.pulseMax},
                   {"bpLabels", trend.axis.bpLabels},
                   {"pulseLabels", trend.axis.pulseLabels}};

    // The statistics always cover all four periods.
    const auto days =
        LoadDailyPeriodAverages(cache, RangeStart(mode, date), RangeDayCount(mode, date));
    // Uses the same start and day count as the trend, so the statistics cover the same days as the
    // columns.
    const StatisticsResult stats = ComputeStatistics(days);
    ordered_json statistics;
    // Every period gets all kQuantityCount quantities, each with its maximum, minimum, average and
    // day count.
    for (int p = 0; p < kDayPeriodCount; ++p) {
        ordered_json period;
        for (int q = 0; q < kQuantityCount; ++q) {
            const QuantityStatistics& s =
                stats.periods[static_cast<std::size_t>(p)][static_cast<std::size_t>(q)];
            period[kQuantityKeys[q]] = {
                {"max", s.maximum}, {"min", s.minimum}, {"average", s.average}, {"days", s.days}};
        }
        statistics[std::string(PeriodKey(p))] = std::move(period);
    }
    out["statistics"] = std::move(statistics);
    // Only systolic and diastolic carry a comparison; pulse has none.
    out["comparison"] = {{"sys", ComparisonJson(stats.systolic)},
                         {"dia", ComparisonJson(stats.diastolic)}};

    // Counts by period over the same days as the statistics; unlike them, the distribution is
    // given the shown filter.
    const WhoDistribution who = ComputeWhoDistribution(
        CountWhoClassesByPeriod(cache, RangeStart(mode, date), RangeDayCount(mode, date)), shown);
    out["who"] = {{"counts", who.counts}, {"percentages", who.percentages}, {"total", who.total}};

    // Anchored on the range's last day alone; its own first and last day are reported because they
    // need not match the range's bounds.
    const GuidelineAverage g = ComputeGuidelineAverage(cache, RangeLastDay(mode, date));
    // Unlike the "--" of the comparison, a missing value here is JSON null.
    const auto optionalInt = [](const std::optional<int>& x) {
        return x ? ordered_json(*x) : ordered_json(nullptr);
    };
    out["guidelineAverage"] = {{"sys", optionalInt(g.systolic)},
                               {"dia", optionalInt(g.diastolic)},
                               {"days", g.days},
                               {"measurements", g.measurements},
                               {"high", g.high},
                               {"from", IsoDate(g.firstDay)},
                               {"to", IsoDate(g.lastDay)}};
    return out;
}

int RunBp(const BpOptions& o) {
    // All three inputs are parsed before any is reported, and only the first failure in the order
    // range, date, periods is named: a bad --range together with a bad --from prints only the
    // range message.
    const auto mode = RangeModeFromName(o.range);
    const auto date = ParseIsoDate(o.from);
    const auto shown = PeriodFilterFromLetters(o.periods);
    if (!mode || !date || !shown) {
        PrintError(!mode   ? "--range must be week, month or year, not \"" + o.range + "\""
                   : !date ? "--from must be a date YYYY-MM-DD, not \"" + o.from + "\""
                           : "--periods takes the letters M, D, E, N once each, not \"" +
                                 o.periods + "\"");
        return kExitBadInput;
    }
    // Checked after parsing, so bad values are reported before the clash of the two flags.
    if (o.json && o.csv) {
        PrintError("give --json or --csv, not both");
        return kExitBadInput;
    }
    const auto bpFolder = BpFolderOf(o.dataFolder, o.user);
    // BpFolderOf has already printed why.
    if (!bpFolder) return kExitBadInput;
    BpDayCache cache(*bpFolder);
    // The CSV also follows the shown filter; without --csv, PrintResult prints JSON or text
    // depending on --json.
    if (o.csv)
        PrintLines(std::cout, MeasurementCsv(cache, *mode, *date, *shown));
    else
        PrintResult(std::cout, BpJson(cache, *mode, *date, *shown), o.json);
    // Runs after the output, so the problems of every day the figures read are included; the exit
    // status comes from those problems alone.
    return ReportProblems(cache);
}

int RunAverages(const AveragesOptions& o) {
    const auto date = ParseIsoDate(o.date);
    const auto period = PeriodFromName(o.period);
    if (!date || !period) {
        PrintError(!date ? "--date must be a date YYYY-MM-DD, not \"" + o.date + "\""
                         : "--period must be morning, daytime, evening or night, not \"" +
                               o.period + "\"");
        return kExitBadInput;
    }
    const auto bpFolder = BpFolderOf(o.dataFolder, o.user);
    if (!bpFolder) return kExitBadInput;
    BpDayCache cache(*bpFolder);
    const AveragesListing listing =
        ListAverages(cache, o.month ? RangeMode::Year : RangeMode::Week, *date, *period);
    ordered_json out;
    out["date"] = listing.dateText;
    // Echoes the option text as given, not a name derived from the parsed period.
    out["period"] = o.period;
    ordered_json rows = ordered_json::array();
    for (const AverageRow& r : listing.rows)
        rows.push_back({{"time", r.time},
                        {"sys", r.systolic},
                        {"dia", r.diastolic},
                        {"pulse", r.pulse},
                        {"note", r.note},
                        {"error", r.error}});
    out["rows"] = std::move(rows);
    // No counted reading: empty averages.
    out["averages"] = listing.averages
                          ? ordered_json{{"sys", listing.averages->systolic},
                                         {"dia", listing.averages->diastolic},
                                         {"pulse", listing.averages->pulse}}
                          : ordered_json{{"sys", nullptr}, {"dia", nullptr}, {"pulse", nullptr}};
    // As in RunBp, the exit status comes from the problems found while reading, not from whether
    // there were rows.
    PrintResult(std::cout, out, o.json);
    return ReportProblems(cache);
}

}  // namespace

// The option structs are held by shared pointers that the callbacks capture, so they outlive this
// function; exitCode is captured by reference and must outlive the app's parsing.
void RegisterBpCommands(CLI::App& app, int& exitCode) {
    auto* bp = app.add_subcommand(
        "bp", "Blood-pressure trend, statistics and WHO distribution of a week, month or year.");
    auto o = std::make_shared<BpOptions>();
    bp->add_option("--data-folder", o->dataFolder, "the data folder (ending in DATA)")->required();
    bp->add_option("--user", o->user, "\"FIRST LAST\": the user's folder name")->required();
    bp->add_option("--from", o->from, "first day, YYYY-MM-DD (year: its month)")->required();
    bp->add_option("--range", o->range, "week, month or year")->required();
    bp->add_option("--periods", o->periods,
                   "day periods of the trend, WHO counts and CSV: letters of MDEN (default all)");
    bp->add_flag("--json", o->json, "print JSON");
    bp->add_flag("--csv", o->csv, "print every reading of the range as CSV");
    // Runs only when the bp subcommand is chosen, after CLI11 has filled the options.
    bp->callback([o, &exitCode] { exitCode = RunBp(*o); });

    auto* averages = app.add_subcommand(
        "averages", "The readings and averages of one day period on one day or in one month.");
    auto a = std::make_shared<AveragesOptions>();
    averages->add_option("--data-folder", a->dataFolder, "the data folder (ending in DATA)")
        ->required();
    averages->add_option("--user", a->user, "\"FIRST LAST\": the user's folder name")->required();
    averages->add_option("--date", a->date, "the day, YYYY-MM-DD")->required();
    averages->add_option("--period", a->period, "morning, daytime, evening or night")->required();
    averages->add_flag("--month", a->month, "list the date's whole calendar month");
    averages->add_flag("--json", a->json, "print JSON");
    // Same pattern as bp: the callback owns its share of the options and writes the exit status.
    averages->callback([a, &exitCode] { exitCode = RunAverages(*a); });
}

}  // namespace halvaro::cli
