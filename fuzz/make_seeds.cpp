// Writes the fuzz targets' seed corpora, one folder per target below the
// given folder, from valid records, files and downloads built here.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/synthetic_ecg.h"
#include "config/app_config.h"
#include "config/ini_file.h"
#include "device/emulated_bridge.h"
#include "device/emulator/stored_records.h"
#include "download_rig.h"
#include "records/record_file.h"
#include "records/recording_loader.h"
#include "replay_bridge.h"
#include "support/foreign_edf.h"
#include "support/record_fixtures.h"
#include "support/temp_dir.h"
#include "users/users_file.h"

namespace fs = std::filesystem;
using namespace halvaro;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The corpus folder named on the command line; main sets it before any seed is written, and every
// Seed call writes below it.
fs::path root;

// Makes the target's folder on demand and truncates a file of the same name, so running the
// program again overwrites the earlier seeds instead of adding to them.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void Seed(const std::string& target, const std::string& name, const std::string& text) {
    Seed(target, name, Bytes(text.begin(), text.end()));
}

// Copies the samples' raw memory, two bytes each in the machine's byte order, which is how
// fuzz_analysis and fuzz_filters memcpy them back out of their input.
Bytes SampleBytes(const std::vector<std::int16_t>& samples) {
    Bytes b(samples.size() * 2);
    std::memcpy(b.data(), samples.data(), b.size());
    return b;
}

// Builds a record file from a BP measurement header alone, with no samples.
Bytes BpRecordFile(int sys, int dia, int pulse, int who, bool error) {
    records::BpHeaderSpec spec;
    spec.systolic = sys;
    spec.diastolic = dia;
    spec.pulse = pulse;
    spec.whoClass = who;
    spec.error = error;
    records::RecordContent c;
    c.measurementHeader = records::MakeBpMeasurementHeader(spec);
    return records::BuildRecordFile(c);
}

void RecordSeeds() {
    const Bytes ecg02 = records::BuildRecordFile(testing::EcgRecord(10, 256, "ECG-02"));
    const Bytes ecg01 = records::BuildRecordFile(testing::EcgRecord(10, 128, "ECG-01"));
    const Bytes bp = BpRecordFile(135, 85, 70, 3, false);
    const Bytes bpFailed = BpRecordFile(0, 0, 0, 0, true);
    // The same four files seed all three targets that read whole record files.
    for (const char* target : {"edf", "open_recording", "record_files"}) {
        Seed(target, "ecg02.edf", ecg02);
        Seed(target, "ecg01.edf", ecg01);
        Seed(target, "bp.edf", bp);
        Seed(target, "bp-failed.edf", bpFailed);
    }
    // An opened record: the trailer holds the analysis.
    testing::TempDir dir;
    // Opening may rewrite the file with the analysis in its trailer, so the seed is taken from the
    // file's bytes after opening; if opening fails, no seed is written.
    const auto path = testing::WriteRecord(dir / "101530.edf", testing::EcgRecord(10, 256));
    if (records::OpenRecording(path))
        Seed("open_recording", "opened.edf", testing::FileBytes(path));
}

void ForeignEdfSeeds() {
    testing::TempDir dir;
    // Each foreign file seeds both the foreign_edf and the edf targets.
    const auto write = [&](const std::string& name, const std::vector<testing::ForeignChannel>& ch,
                           int seconds) {
        testing::WriteForeignEdf(dir / name, ch, seconds);
        const Bytes bytes = testing::FileBytes(dir / name);
        Seed("foreign_edf", name, bytes);
        Seed("edf", name, bytes);
    };
    const auto ecg = analysis::GenerateSyntheticEcg(
        analysis::SyntheticStrip(analysis::SyntheticRhythm::Normal, 250, 1, 10000, 300));
    testing::ForeignChannel lead;
    lead.samplesPerRecord = 250;
    // Indexes wrap around the synthetic strip, so a channel of any length can be filled from it.
    lead.sample = [&](std::int64_t i) { return ecg[static_cast<std::size_t>(i) % ecg.size()]; };
    testing::ForeignChannel annotations;
    annotations.label = "EDF Annotations";
    annotations.samplesPerRecord = 8;
    write("one-lead-250.edf", {lead}, 12);
    // Starts as a copy of the lead, then gets its own label, unit and a tenth of its rate, 25
    // samples per record against 250.
    testing::ForeignChannel resp = lead;
    resp.label = "Resp";
    resp.dimension = "mV";
    resp.samplesPerRecord = 25;
    write("three-channels.edf", {resp, lead, annotations}, 11);
}

void TextSeeds() {
    Seed("ini", "settings.ini", config::DefaultSettingsText());
    // Gives the INI reader CRLF line ends, a comment line, a second section and spaces around the
    // equals sign.
    Seed("ini", "edited.ini", "[INFO]\r\nLANGUAGE=1031\r\n; comment\r\n[Other]\r\nkey = value\r\n");
    for (const char* lang : {"en", "de", "ar", "ja"}) {
        std::ifstream in(
            fs::path(HALVARO_SOURCE_DIR) / "resources" / "lang" / (lang + std::string(".txt")),
            std::ios::binary);
        Seed("language_file", std::string(lang) + ".txt",
             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // users.dat is the records' byte blocks laid end to end, one after another.
    Bytes users;
    const auto add = [&](const char* first, const char* last, bool female) {
        users::UserRecord u;
        u.setFirstName(first);
        u.setLastName(last);
        u.setFemale(female);
        u.setBirthIndexes(80, 4, 19);
        u.setHeightIndex(130);
        u.setWeightIndex(60);
        users.insert(users.end(), u.bytes.begin(), u.bytes.end());
    };
    add("Ann", "Lee", true);
    // Names with non-ASCII UTF-8 bytes, so the fuzz_users check on names stored back unchanged has
    // a case to start from.
    add("J\xc3\xb6rg", "M\xc3\xbcller", false);
    Seed("users", "users.dat", users);
}

void SampleSeeds() {
    const auto ecg256 = analysis::GenerateSyntheticEcg(
        analysis::SyntheticStrip(analysis::SyntheticRhythm::Ectopic, 256, 1, 20000));
    std::vector<std::int16_t> limits = {-3500, 3500};
    // The first byte has bit 0 set, so the rate is 256; shifted right by five it gives a pause
    // threshold of 0. The four bytes of the two limits then complete the five-byte prefix that
    // fuzz_analysis reads.
    Bytes head = {1};
    head.insert(head.end(), reinterpret_cast<const std::uint8_t*>(limits.data()),
                reinterpret_cast<const std::uint8_t*>(limits.data()) + 4);
    Bytes at256 = head;
    const Bytes samples = SampleBytes(ecg256);
    at256.insert(at256.end(), samples.begin(), samples.end());
    Seed("analysis", "synthetic-256.bin", at256);
    Bytes at128 = at256;
    // The samples were generated at 256 a second but are read at 128 here.
    at128[0] = 0x40;  // 128 a second, pause threshold 2
    Seed("analysis", "synthetic-128.bin", at128);

    // Byte 0 with bit 0 clear picks the standard chain. On a little-endian machine, bytes 1 and 2
    // (0, 1) read as the rate 256. The samples are capped at 4096 bytes, which is 2048 samples.
    Bytes filters = {0, 0, 1};  // standard chain at 256
    filters.insert(filters.end(), samples.begin(),
                   samples.begin() + std::min<std::size_t>(samples.size(), 4096));
    Seed("filters", "standard-256.bin", filters);
    // Bit 0 set picks the ECG-01 chain and measurement filter 1; bytes 128 and 0 read as the rate
    // 128.
    filters[0] = 1;
    filters[1] = 128;
    filters[2] = 0;
    Seed("filters", "ecg01-128.bin", filters);
}

// A short record set: the first two records of the emulator's list, the
// ECG ones cut to two seconds.
std::vector<device::emulator::StoredRecord> ShortRecords(const std::string& model) {
    device::emulator::RecordSetSpec spec;
    spec.model = model;
    spec.reference = device::CivilTime{2024, 5, 20, 12, 0, 0};
    auto list = device::emulator::MakeStoredRecords(spec);
    list.resize(std::min<std::size_t>(list.size(), 2));
    for (auto& r : list) {
        const std::uint16_t rate = ReadU16LE(r.header, records::header::kSamplesPerSecond);
        if (!r.samples.empty() && rate > 0) {
            // Keeps two seconds of samples and writes the new byte length into the header, so the
            // header stays in step with the shortened data; for example, at 256 a second this is
            // 512 samples and 1024 bytes.
            r.samples.resize(std::min<std::size_t>(r.samples.size(), 2u * rate));
            WriteU32LE(r.header, records::header::kSampleDataLength,
                       static_cast<std::uint32_t>(r.samples.size() * 2));
        }
        r.area = 0;
    }
    // The trimmed list is numbered again after the cut.
    device::emulator::NumberRecords(list);
    return list;
}

void DownloadSeed(const std::string& model, bool dongle) {
    using namespace halvaro::device;
    emulator::EmulatorOptions o;
    o.model = model;
    o.viaDongle = dongle;
    o.reference = CivilTime{2024, 5, 20, 12, 0, 0};
    o.records = ShortRecords(model);
    auto clock = std::make_shared<FakeClock>();
    Bytes script;
    auto recording =
        std::make_unique<fuzz::RecordingBridge>(std::make_unique<EmulatedBridge>(o, clock), script);
    fuzz::RecordingBridge* recorder = recording.get();
    SharedBridge bridge(std::move(recording), clock);
    DeviceLinkState state;
    DeviceLink link{bridge, state};
    bridge.WithLock([](Bridge& b) {
        std::uint32_t n = 0;
        b.CountBridges(n);
        b.Open(0);
    });
    fuzz::DownloadSetting setting;
    // Probing and the information reads run before recording starts, so the script holds only the
    // download's own traffic. fuzz_download replays that traffic straight after opening the
    // bridge, with no probe.
    if (link.Probe() == ProbeResult::Failed) return;
    if (dongle) {
        if (!link.ConnectDongle() || !link.ReadDongleInformation()) return;
        // If no count can be read, zero records are assumed.
        setting.dongleRecordCount = link.ReadDongleRecordCounts().value_or(0);
    } else if (!link.ReadInformation()) {
        return;
    }
    setting.dongle = dongle;
    setting.modelCode = state.ModelCode.load();
    setting.block = state.DeviceInfoBlock();
    testing::TempDir dir;
    recorder->SetRecording(true);
    fuzz::RunDownload(link, state, setting, dir.path());
    recorder->SetRecording(false);
    // Written in the layout ReadSetting expects; a dongle count above 16 would come back reduced
    // modulo 17.
    const auto prefix = fuzz::WriteSetting(setting);
    Bytes seed(prefix.begin(), prefix.end());
    seed.insert(seed.end(), script.begin(), script.end());
    const std::string name = (dongle ? "dongle-" : "direct-") + model;
    Seed("download", name, seed);
    Seed("device_decoders", name + "-info", Bytes(setting.block.begin(), setting.block.end()));
    // The raw dongle traffic also seeds the decoders, which split it into 22-byte packets.
    if (dongle) Seed("device_decoders", name + "-packets", script);
    std::printf("download seed %s: %d saved, %zu bytes\n", name.c_str(),
                state.LastDownloadReport().recordsSaved, seed.size());
}

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 unless exactly one folder is given.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    root = argv[1];
    RecordSeeds();
    ForeignEdfSeeds();
    TextSeeds();
    SampleSeeds();
    // Direct downloads go to all four models, but dongle downloads go to only two of them.
    for (const char* model : {"BPM-01", "BPM-02", "ECG-01", "ECG-02"}) DownloadSeed(model, false);
    for (const char* model : {"BPM-02", "ECG-02"}) DownloadSeed(model, true);
    return 0;
}
