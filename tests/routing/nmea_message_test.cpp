// NMEA sentences cut into fields, typed and checked.

#include "routing/gps/nmea_message.h"
#include "support/nmea_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using routing::CPNMEAMessage;

using testsupport::nmeaWithChecksum;

// Feeds NMEA sentences to a message object and checks the type, field texts, numbers and checksum
// verdict read back. Each assign replaces the sentence before it, so later reads concern the
// newest one only. Field 0 is the address and data fields start at 1. The last tests cover the
// decimal reader, the RMC time and date kept for the whole class, and the GPS time record.
TEST(NmeaMessage, TypesComeFromTheFormatterLettersOnly) {
    struct Case {
        const char* sentence;
        // Each nonzero value is the XOR of the three letters after the talker: GSV gives 0x47 ^
        // 0x53 ^ 0x56 = 0x42 = 66. Different formatters can therefore share a type, as MSK does
        // with GSA and BWR with GLL.
        int type;
    } cases[] = {
        {"$GPGGA,1", 65}, {"$GPGSV,1", 66}, {"$GPVTG,1", 69}, {"$GPGLL,1", 71}, {"$GPGSA,1", 85},
        {"$GPRMC,1", 92}, {"$GNRMC,1", 92}, {"$GPMSK,1", 85}, {"$GPBWR,1", 71}, {"$GPG,1", 0},
    };
    CPNMEAMessage message(128);
    for (const auto& c : cases) {
        message.assign(c.sentence, 0);
        EXPECT_EQ(message.getType(), c.type) << c.sentence;
    }
}

TEST(NmeaMessage, FieldsAndCountsFollowCommasAndTheChecksum) {
    CPNMEAMessage message(128);
    message.assign(nmeaWithChecksum("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A"), 7);
    // The address is not counted, so the data fields are 1 to 9.
    EXPECT_EQ(message.getFieldCount(), 9);
    EXPECT_STREQ(message.getText(0), "$GPVTG");
    EXPECT_STREQ(message.getText(7), "010.2");
    EXPECT_EQ(message.getChar(9), 'A');
    EXPECT_EQ(message.getTimeTag(), 7);
    // Behind the last field of a sentence with a checksum: the address field.
    EXPECT_STREQ(message.getText(12), "$GPVTG");
    EXPECT_EQ(message.getInt(12), 0);
    EXPECT_TRUE(message.isChecksumValid());

    // Without a checksum every further field repeats the last one.
    message.assign("$GPGLL,4916.45,N,12311.12,W,225444,A", 0);
    EXPECT_EQ(message.getFieldCount(), 20);
    EXPECT_STREQ(message.getText(6), "A");
    EXPECT_STREQ(message.getText(15), "A");
    EXPECT_FALSE(message.isChecksumValid());
}

TEST(NmeaMessage, EmptyFieldsReadAsZero) {
    CPNMEAMessage message(128);
    message.assign(nmeaWithChecksum("$GPGGA,,,,,,0,00,,,M,,M,,"), 0);
    EXPECT_EQ(message.getType(), routing::kNmeaGGA);
    EXPECT_STREQ(message.getText(2), "");
    EXPECT_EQ(message.getInt(6), 0);
    EXPECT_EQ(message.getInt(7), 0);
    EXPECT_EQ(message.getDouble(9), 0.0);
    EXPECT_EQ(routing::readDecimal(message.getText(2)), 0.0);
}

TEST(NmeaMessage, ChecksumIsJudgedButFieldsReadAllTheSame) {
    CPNMEAMessage message(128);
    const std::string good = nmeaWithChecksum("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    message.assign(good, 0);
    EXPECT_TRUE(message.isChecksumValid());
    EXPECT_TRUE(message.isChecksumValid());  // answered from the cache

    std::string bad = good;
    bad[bad.size() - 1] = bad[bad.size() - 1] == '0' ? '1' : '0';
    message.assign(bad, 0);
    // The verdict cached for the good sentence must not outlive the assign, or this would still be
    // true.
    EXPECT_FALSE(message.isChecksumValid());
    EXPECT_EQ(message.getInt(3), 4);
    EXPECT_STREQ(message.getText(17), "2.1");

    // A one-character checksum is not judged.
    message.assign("$GPGSA,A,3*4", 0);
    EXPECT_FALSE(message.isChecksumValid());
    // The asterisk alone ends the last field and keeps the count at 2 instead of 20.
    EXPECT_EQ(message.getFieldCount(), 2);

    message.assign("", 0);
    EXPECT_EQ(message.getFieldCount(), 0);
    EXPECT_FALSE(message.isChecksumValid());
}

TEST(NmeaMessage, OverlongSentenceIsCutToTheBuffer) {
    // All 17 characters hold text, with none given up to a terminator.
    CPNMEAMessage message(17);
    message.assign("$GPRMC,123519,A,4807.038,N,01131.000,E", 0);
    EXPECT_EQ(message.getType(), routing::kNmeaRMC);
    EXPECT_STREQ(message.getText(1), "123519");
    EXPECT_STREQ(message.getText(2), "A");
    EXPECT_STREQ(message.getText(3), "4");  // "$GPRMC,123519,A,4" is 17 characters
}

TEST(NmeaMessage, DecimalReader) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"5230.5000", 5230.5}, {"12", 12.0},     {"0.0000000001", 0.0},
        {"-10.5", -10.5},      {"-0.25", -0.25}, {"123.4567890123", 123.0},
        {"7.", 7.0},           {"", 0.0},
    };
    // A fraction of ten digits is dropped whole, so 123.4567890123 reads as 123. In -0.25 the sign
    // must survive an integer part of zero.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(routing::readDecimal(c.text), c.value) << c.text;
}

TEST(NmeaMessage, RmcTimeAndDate) {
    // The numbers are packed as hhmmss and ddmmyy, and 2000 is added to the two-digit year.
    CPNMEAMessage::storeRMCTimeDate(123519.0, 230394.0);
    int h = 0, m = 0, s = 0, y = 0, mo = 0, d = 0;
    CPNMEAMessage::getRMCTime(&h, &m, &s);
    CPNMEAMessage::getRMCDate(&y, &mo, &d);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(m, 35);
    EXPECT_EQ(s, 19);
    EXPECT_EQ(d, 23);
    EXPECT_EQ(mo, 3);
    EXPECT_EQ(y, 2094);
}

TEST(NmeaMessage, GpsTimeRecord) {
    routing::CPGPSTime time;
    time.setTime("225444.125");
    time.setDate("191194");
    EXPECT_EQ(time.hour, 22);
    EXPECT_EQ(time.minute, 54);
    EXPECT_EQ(time.second, 44);
    EXPECT_EQ(time.millisecond, 125);
    // Years count from 1900 and 94 is taken as 2094, hence 194.
    EXPECT_EQ(time.year, 194);
    EXPECT_EQ(time.broken.month, 11);
    EXPECT_EQ(time.storeMilliseconds(), 125);
    EXPECT_EQ(time.millisecondsSince(400), 275);
    // Only the millisecond parts count, 500 - 125 = 375; the call before has not moved the stored
    // 125.
    EXPECT_EQ(time.millisecondsSinceText("000000.500", "010100"), 375);
    time.setTime("12");  // short text: the missing fields read as 0
    EXPECT_EQ(time.hour, 12);
    EXPECT_EQ(time.millisecond, 0);
}

}  // namespace
