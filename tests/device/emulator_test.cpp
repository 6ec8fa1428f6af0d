// The emulated monitors: what they store, how they send it, the line they
// send it on, and the faults they inject.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "device/device_fixtures.h"
#include "device/emulator/emulator_ecg.h"
#include "device/emulator/line_model.h"
#include "device/emulator/stored_records.h"
#include "records/record_file.h"
#include "records/record_naming.h"
#include "records/record_trailer.h"

namespace halvaro::device {
namespace {

using emulator::StoredRecord;
using testing::EmulatedRig;
namespace hdr = records::header;

// Each test builds a model's records from the same fixed arguments, so counts, rates and orders
// can be checked exactly.
std::vector<StoredRecord> RecordsOf(const std::string& model) {
    return emulator::MakeStoredRecords({model, 0x1234, CivilTime{2024, 5, 20, 12, 0, 0}});
}

// Both blood-pressure models must store records that span several months, both areas, every
// time-of-day period and every WHO class.
TEST(StoredRecords, BloodPressureCoversMonthsPeriodsAndWhoClasses) {
    for (const char* model : {"BPM-01", "BPM-02"}) {
        const auto records = RecordsOf(model);
        std::set<std::pair<int, int>> classByPeriod;
        std::set<int> months;
        int lastArea = 0;
        for (const StoredRecord& r : records) {
            EXPECT_EQ(r.header[hdr::kRecordType], records::kRecordTypeBp);
            EXPECT_EQ(ReadFixedText(r.header, hdr::kModel, 6), model);
            const int sys = ReadU16LE(r.header, hdr::kSystolic),
                      dia = ReadU16LE(r.header, hdr::kDiastolic);
            const int who = r.header[hdr::kWhoClass];
            // The class stored in the header must be the one the records library derives from the
            // stored systolic and diastolic values.
            EXPECT_EQ(records::WhoClassOfPressures(sys, dia), who) << sys << "/" << dia;
            const int hour = r.header[hdr::kHour];
            // Splits the hour into four periods: 5–8 gives 0, 9–17 gives 1, 18–19 gives 2, and any
            // other hour gives 3 (hour 4 fails every test and lands in 3).
            const int period = hour >= 5 && hour <= 8     ? 0
                               : hour <= 17 && hour >= 9  ? 1
                               : hour <= 19 && hour >= 18 ? 2
                                                          : 3;
            classByPeriod.insert({who, period});
            // Year times twelve plus month gives each calendar month its own key; for example,
            // year 24 and month 5 give 293.
            months.insert(r.header[hdr::kYear] * 12 + r.header[hdr::kMonth]);
            // Areas must never decrease along the list, so all area-0 records come before any
            // area-1 record.
            EXPECT_GE(r.area, lastArea) << "area-0 records come first";
            lastArea = r.area;
        }
        // Only four periods exist, so 24 distinct class–period pairs needs at least six classes.
        EXPECT_EQ(classByPeriod.size(), 24u) << "every class in every period";
        EXPECT_GE(months.size(), 4u);
        // The final record lies in area 1, which proves the second area holds records.
        EXPECT_EQ(lastArea, 1);
    }
}

TEST(StoredRecords, EcgStripsShowTheirRhythms) {
    const auto records = RecordsOf("ECG-02");
    ASSERT_EQ(records.size(), 6u);
    std::map<std::string, int> rate;
    for (const StoredRecord& r : records) {
        // Each strip holds 30 × 256 = 7680 samples, and its header gives the length in bytes, two
        // per sample: 15360.
        EXPECT_EQ(r.samples.size(), 30u * 256);
        EXPECT_EQ(ReadU32LE(r.header, hdr::kSampleDataLength), r.samples.size() * 2);
        // An assert inside the loop stops the test at the first sample beyond the recorder's
        // digital limit, rather than reporting thousands of failures.
        for (const std::int16_t s : r.samples)
            ASSERT_LE(std::abs(s), records::kRecorderDigitalLimit);
        const auto [lo, hi] = std::minmax_element(r.samples.begin(), r.samples.end());
        EXPECT_GT(*hi - *lo, 100) << "a visible trace";
        // The key is the description from index 4 up to the next space. A description such as "xxx
        // slow ..." gives "slow". Header byte 47 is taken as that strip's rate.
        rate[r.description.substr(4, r.description.find(' ', 4) - 4)] = r.header[47];
    }
    EXPECT_LT(rate["slow"], 55);
    EXPECT_GT(rate["fast"], 100);
    EXPECT_NEAR(rate["normal"], 72, 6);
    // Each name counts 0 or 1 in the map, so a sum of 2 means both an irregular strip and an
    // ectopic strip are present.
    EXPECT_EQ(rate.count("irregular") + rate.count("ectopic"), 2u);

    const auto ecg01 = RecordsOf("ECG-01");
    ASSERT_EQ(ecg01.size(), 5u);
    // ECG-01 records at 128 samples per second and stores its date in BCD, so year 2024 appears as
    // 0x24.
    EXPECT_EQ(ReadU16LE(ecg01[0].header, hdr::kSamplesPerSecond), 128);
    EXPECT_EQ(ecg01[0].header[hdr::kYear], 0x24) << "binary-coded decimal date";
}

TEST(StoredRecords, TheGeneratorIsDeterministic) {
    const emulator::EcgStripSpec spec{emulator::Rhythm::Irregular, 10, 256, 109, 3500, 7};
    // Generating twice from one spec must give identical samples.
    EXPECT_EQ(emulator::GenerateEcgStrip(spec).samples, emulator::GenerateEcgStrip(spec).samples);
}

// Asks for a record with 0x19 and reads it the way the download does.
struct ReceivedRecord {
    // These are the raw bytes as received. ECG-01's byte swap is applied only to a copy, so the
    // checksum and comparisons still see what the line carried.
    std::array<std::uint8_t, 256> header{};
    std::vector<std::uint8_t> samples, tail;
    // `sum` is the running 16-bit byte sum over the header, samples and tail. `announced` is the
    // checksum taken from the closing frame.
    std::uint16_t sum = 0, announced = 0;
    // Total bytes returned by every read. The disconnect test uses it to see exactly where the
    // line was cut.
    std::size_t got = 0;
};

// Sends one transfer request, then reads in the order the monitor sends. It reads the 256-byte
// header, then the sample bytes, then the fixed-size tail, then a 64-byte frame whose first two
// bytes carry the checksum.
ReceivedRecord FetchRecord(DeviceLink& link, std::uint8_t sub, std::uint8_t area, bool ecg01) {
    ReceivedRecord r;
    link.SendRequest(4, kDeviceTransfer, 'R', {sub, area});
    r.got += link.ReadReply(r.header, 1000);
    r.sum = ByteSum16(r.header);
    auto header = r.header;
    // The sample length is read from the header in host layout, so ECG-01's header must be swapped
    // before reading it.
    if (ecg01) SwapEcg01MeasurementHeader(header);
    // The length is capped at 1 << 20 = 1,048,576 bytes before the buffer is resized.
    r.samples.resize(std::min<std::uint32_t>(ReadU32LE(header, hdr::kSampleDataLength), 1 << 20));
    // Samples are read two bytes at a time, each read with its own 1000 ms limit.
    for (std::size_t at = 0; at < r.samples.size(); at += 2)
        r.got += link.ReadReply(MutableByteSpan(r.samples).subspan(at, 2), 1000);
    // Chaining the previous sum makes the total cover header, samples and tail in that order.
    r.sum = ByteSum16(r.samples, r.sum);
    r.tail.resize(kRecordTailSize);
    for (std::size_t at = 0; at < r.tail.size(); at += 256)
        r.got += link.ReadReply(MutableByteSpan(r.tail).subspan(at, 256), 500);
    r.sum = ByteSum16(r.tail, r.sum);
    std::array<std::uint8_t, 64> frame{};
    r.got += link.ReadReply(frame, 1000);
    // ECG-01 announces its checksum big-endian and the other models little-endian.
    r.announced = ecg01 ? ReadU16BE(frame, 0) : ReadU16LE(frame, 0);
    return r;
}

TEST(DirectTransfer, RecordsArriveWithTheirChecksumInTheDevicesByteOrder) {
    for (const char* model : {"ECG-01", "ECG-02", "BPM-01"}) {
        EmulatedRig rig(model);
        rig.Open();
        DeviceLink link(*rig.bridge, *rig.state);
        ASSERT_EQ(link.Probe(), ProbeResult::Direct);
        const bool ecg01 = std::string(model) == "ECG-01";
        // The stored records are captured before any transfer, to compare against what arrives.
        const auto stored = rig.Monitor([](auto& m) { return m.records(); });
        const ReceivedRecord first = FetchRecord(link, kTransferFirst, 0, ecg01);
        EXPECT_EQ(first.sum, first.announced) << model;
        auto header = first.header;
        if (ecg01) SwapEcg01MeasurementHeader(header);
        EXPECT_EQ(header, stored[0].header) << model;
        if (!stored[0].samples.empty()) {
            // Samples travel high byte first. For example, sample -2 becomes 0xFFFE and arrives as
            // 0xFF then 0xFE.
            const auto v = static_cast<std::uint16_t>(stored[0].samples[0]);
            EXPECT_EQ(first.samples[0], v >> 8) << "high byte first";
            EXPECT_EQ(first.samples[1], v & 0xFF);
        }
        // The "next" sub-command must serve the following record, numbered 1.
        const ReceivedRecord second = FetchRecord(link, kTransferNext, 0, ecg01);
        EXPECT_EQ(second.header[hdr::kRecordNumber], 1) << model;
        EXPECT_EQ(second.sum, second.announced) << model;
    }
}

TEST(DirectTransfer, ABadChecksumComesOnceAndTheRepeatIsGood) {
    EmulatedRig rig("BPM-02");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    // The fault corrupts the checksum only once; the repeat sub-command must resend the same
    // header with a correct sum.
    rig.emulator->SetFaults(testing::BadChecksumOnce(0));
    const ReceivedRecord bad = FetchRecord(link, kTransferFirst, 0, false);
    EXPECT_NE(bad.sum, bad.announced);
    const ReceivedRecord again = FetchRecord(link, kTransferRepeat, 0, false);
    EXPECT_EQ(again.sum, again.announced);
    EXPECT_EQ(again.header, bad.header);
    // The monitor's log shows record 0 served twice: the bad send and the repeat.
    EXPECT_EQ(rig.Monitor([](auto& m) { return m.log().servedRecords; }), (std::vector<int>{0, 0}));
}

TEST(DirectTransfer, TheSecondAreaStartsWithItsOwnFirstRecord) {
    EmulatedRig rig("BPM-01");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    const auto stored = rig.Monitor([](auto& m) { return m.records(); });
    // The first stored record with area 1 is the one a first-record request on area 1 must return.
    const auto firstOfArea1 =
        std::find_if(stored.begin(), stored.end(), [](auto& r) { return r.area == 1; });
    const ReceivedRecord r = FetchRecord(link, kTransferFirst, 1, false);
    EXPECT_EQ(r.header, firstOfArea1->header);
}

TEST(Faults, ADisconnectAfterSomeBytesUnplugsTheMonitorUntilItIsPluggedAgain) {
    EmulatedRig rig("ECG-02");
    std::vector<bool> presence;
    // The listener records each unplug (false) and plug (true) in order.
    rig.emulator->SetPresenceListener([&](bool present) { presence.push_back(present); });
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    // The line is cut after 1000 bytes. The read total must stop exactly there and the status must
    // be an error that is neither success nor a timeout.
    rig.emulator->SetFaults(testing::DisconnectAfter(1000));
    const ReceivedRecord r = FetchRecord(link, kTransferFirst, 0, false);
    EXPECT_EQ(r.got, 1000u);
    EXPECT_NE(link.lastTransferStatus(), kBridgeOk);
    EXPECT_NE(link.lastTransferStatus(), kBridgeTimeout);
    EXPECT_EQ(presence, std::vector<bool>{false});
    // Starting at 9 shows that CountBridges really wrote 0, because the unplugged monitor leaves
    // no bridge to count.
    std::uint32_t count = 9;
    rig.bridge->WithLock([&](Bridge& b) { b.CountBridges(count); });
    EXPECT_EQ(count, 0u);
    rig.emulator->Plug();
    EXPECT_EQ(presence, (std::vector<bool>{false, true}));
    // After Plug, the same link must reopen and probe the direct route again.
    ASSERT_TRUE(rig.Open());
    EXPECT_EQ(link.Probe(), ProbeResult::Direct);
}

TEST(LineSpeed, TheMonitorHearsOnlyItsOwnSpeedAndFallsBackWhenLeftAlone) {
    EmulatedRig rig("ECG-02");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    InfoBlock block{};
    link.SendRequest(4, kDeviceSpeed, 'R', {kDownloadSpeedCode});
    // The monitor switches speed without answering, so the host, still at the old speed, reads
    // nothing.
    EXPECT_EQ(link.ReadReply(block, 200), 0u);  // no reply; the monitor has switched meanwhile
    EXPECT_EQ(rig.Monitor([](auto& m) { return m.deviceBaud(); }), 921600u);
    // Still at the normal speed on this side: the request is noise.
    link.SendRequest(3, kDeviceInformation, 'R');
    EXPECT_EQ(link.ReadReply(block, 2000), 0u);
    // A frame sent at the wrong speed is not answered; the monitor counts it as one lost frame.
    EXPECT_EQ(rig.Monitor([](auto& m) { return m.log().lostFrames; }), 1);
    ASSERT_TRUE(link.Configure(kDownloadSpeedCode));
    link.SendRequest(3, kDeviceInformation, 'R');
    EXPECT_EQ(link.ReadReply(block, 2000), 256u);
    // 0x19 with the end sub-command returns it to the normal speed.
    link.SendRequest(4, kDeviceTransfer, 'R', {kTransferEnd, 0});
    link.ReadReply(block, 10);
    EXPECT_EQ(rig.Monitor([](auto& m) { return m.deviceBaud(); }), 230400u);
    // Left alone at the high speed, it falls back after 3 s.
    link.Configure(kNormalSpeedCode);
    link.SendRequest(4, kDeviceSpeed, 'R', {kDownloadSpeedCode});
    link.Pause(std::chrono::milliseconds(3500));
    link.SendRequest(3, kDeviceInformation, 'R');
    EXPECT_EQ(link.ReadReply(block, 2000), 256u);
}

TEST(LineModel, BytesComeInReportsOfAtMostSixtyThreeAMillisecond) {
    struct Case {
        std::uint32_t baud;
        std::size_t perMillisecond;
    };
    // Expected bytes per millisecond are 63 at 921600 baud, which is the report cap, and 23 at
    // 230400 baud.
    for (const Case c : {Case{921600, 63}, Case{230400, 23}}) {
        emulator::LineModel line;
        std::vector<std::uint8_t> bytes(1000, 0x55);
        const TimePoint last = line.Send(bytes, TimePoint{}, c.baud);
        std::size_t seen = 0;
        // The line is polled once per millisecond up to the time of the last byte.
        for (TimePoint t{}; t <= last; t += std::chrono::milliseconds(1)) {
            std::array<std::uint8_t, 200> out;
            const std::size_t n = line.Take(out, t);
            EXPECT_LE(n, 63u);
            seen += n;
            // The first and last two milliseconds are skipped because partial reports there need
            // not hit the steady rate.
            if (t > std::chrono::milliseconds(2) && t < last - std::chrono::milliseconds(2)) {
                EXPECT_NEAR(static_cast<double>(n), static_cast<double>(c.perMillisecond), 1.0)
                    << c.baud;
            }
        }
        EXPECT_EQ(seen, 1000u);
        const double seconds = std::chrono::duration<double>(last).count();
        // The overall rate over the whole send must be within 5% of the model's line limit for
        // that speed.
        EXPECT_NEAR(1000 / seconds, emulator::LineLimitBytesPerSecond(c.baud),
                    0.05 * 1000 / seconds);
    }
}

TEST(LineModel, APurgeDropsWhatArrivedAndKeepsWhatIsOnTheWire) {
    emulator::LineModel line;
    std::vector<std::uint8_t> bytes(126, 1);
    line.Send(bytes, TimePoint{}, 921600);  // two reports, at 1 and 2 ms
    // Purging at 1 ms discards the report that is already visible. The report due at 2 ms is still
    // on the wire, so 63 bytes remain at 5 ms.
    line.DropVisible(std::chrono::milliseconds(1));
    EXPECT_EQ(line.Available(std::chrono::milliseconds(5)), 63u);
}

// Collects one page sent after a 4/2 or 4/3 request, in arrival order.
std::vector<DonglePacket> PagePackets(DeviceLink& link) {
    // Reads until the page is complete or a read times out after 1000 ms, keeping only device
    // traffic that starts with the traffic mark. A dropped packet therefore leaves the page short.
    std::vector<DonglePacket> packets;
    while (auto p = link.ReadPacket(1000)) {
        if (IsDeviceTraffic(*p) && (*p)[0] == kDeviceTrafficMark) packets.push_back(*p);
        if (packets.size() == kPagePackets) break;
    }
    return packets;
}

TEST(DonglePages, HeadersAndPagesRebuildTheRecordAndFaultsShowAsGaps) {
    EmulatedRig rig("BLE:ECG-02");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    ASSERT_TRUE(link.ConnectDongle());
    const auto stored = rig.Monitor([](auto& m) { return m.records(); });

    // Command 2 for record 3 returns its 256-byte header as 16 packets of 16 data bytes, each
    // carrying its index in the sequence byte.
    link.SendDongleDeviceCommand(kDongleDeviceRecords, 2, {3});
    auto packets = PagePackets(link);
    ASSERT_EQ(packets.size(), 16u);
    std::array<std::uint8_t, 256> header{};
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(packets[k][kPagePacketSequence], k);
        std::copy_n(packets[k].begin() + kPagePacketData, 16, header.begin() + 16 * k);
    }
    EXPECT_EQ(header, stored[3].header);
    EXPECT_EQ(ReadU16LE(header, 8), 256) << "bytes of the first page to skip";

    const auto stream = emulator::DonglePageStream(stored[3]);
    // The page stream is whole pages of 256 bytes, and each page is asked for by index with
    // command 3.
    ASSERT_EQ(stream.size() % 256, 0u);
    std::vector<std::uint8_t> rebuilt;
    for (std::uint8_t page = 0; page < stream.size() / 256; ++page) {
        link.SendDongleDeviceCommand(kDongleDeviceRecords, 3, {header[44], header[0], page});
        for (const auto& p : PagePackets(link))
            rebuilt.insert(rebuilt.end(), p.begin() + 5, p.begin() + 21);
    }
    EXPECT_EQ(rebuilt, stream);

    // Dropping packet 4 leaves 15 packets, with sequence 5 in slot 4. Swapping at 7 keeps 16
    // packets but puts sequences 8 and 7 in slots 7 and 8.
    rig.emulator->SetFaults(testing::DropPacketOnce(4));
    link.SendDongleDeviceCommand(kDongleDeviceRecords, 3, {header[44], header[0], 1});
    packets = PagePackets(link);
    ASSERT_EQ(packets.size(), 15u);
    EXPECT_EQ(packets[4][kPagePacketSequence], 5);
    rig.emulator->SetFaults(testing::SwapPacketOnce(7));
    link.SendDongleDeviceCommand(kDongleDeviceRecords, 3, {header[44], header[0], 1});
    packets = PagePackets(link);
    ASSERT_EQ(packets.size(), 16u);
    EXPECT_EQ(packets[7][kPagePacketSequence], 8);
    EXPECT_EQ(packets[8][kPagePacketSequence], 7);
}

}  // namespace
}  // namespace halvaro::device
