#pragma once
// NMEA traces as tests read and make them: the fields of a sentence, a sentence with its checksum, the epochs of a
// trace file and an RMC fix moved on along a course, for drives that leave the route they were given.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

/// The fields of an NMEA sentence between '$' and '*'.
std::vector<std::string> nmeaFields(const std::string& sentence);
/// The sentence ("$" and its fields) with "*hh", its checksum, appended.
std::string nmeaWithChecksum(const std::string& sentence);
/// "$fields*CS" with the sentence's checksum.
std::string nmeaSentence(const std::vector<std::string>& fields);
/// Degrees of an RMC coordinate field (degrees and minutes run together).
double nmeaDegrees(const std::string& field);
/// An RMC sentence moved `metres` on along a course (degrees), on a sphere fine for a few hundred metres.
std::string nmeaMovedOn(const std::string& rmc, double course, double metres);
/// The course (degrees) of an epoch's RMC sentence; -1 when it has none.
double nmeaCourse(const std::vector<std::string>& epoch);
/// The trace file's sentences, one epoch (up to and with its RMC sentence) a list.
std::vector<std::vector<std::string>> nmeaEpochs(const std::filesystem::path& trace);

}  // namespace testsupport
