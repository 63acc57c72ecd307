// Figures of the file, stream and codec layer.

#include <expat.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/codec/compress.h"
#include "base/io/archive.h"
#include "base/io/disk_file.h"
#include "base/io/xml_parser.h"
#include "base/text/cp_string.h"
#include "platform/os/text.h"
#include "support/figures.h"

namespace {

// Turns a host path into the form that CPDiskFile::open gets here: a drive prefix, then
// backslashes. "/tmp/a.bin" becomes "C:\tmp\a.bin".
std::u16string programPath(const std::filesystem::path& host) {
    std::u16string path = u"C:" + platform::fromUtf8(host.string());
    for (auto& c : path)
        if (c == u'/') c = u'\\';
    return path;
}

// A scratch file removed when the figure ends.
struct ScratchFile {
    // The process id in the name keeps two running programs from sharing a file; the name argument
    // tells apart the files of one program.
    explicit ScratchFile(const char* name)
        : host(std::filesystem::temp_directory_path() /
               (std::string("wendar_bench_") + std::to_string(getpid()) + name)),
          path(programPath(host)) {}
    ~ScratchFile() { std::filesystem::remove(host); }
    // Declared before path because members are initialised in this order and path is computed from
    // host.
    std::filesystem::path host;
    std::u16string path;
};

// Repeatable text: the same size and seed give the same bytes. Whole words are added until the
// size is reached, then resize cuts the surplus, so a last word, or the two-byte letter in one,
// may be split.
std::string mapLikeText(std::size_t size, unsigned seed) {
    static const char* words[] = {"ulica ", "Warszawska ", "most ", "rondo ", "12 ", "A1 ", "Gdańsk ", "\n"};
    std::mt19937 rng(seed);
    std::string out;
    while (out.size() < size) out += words[rng() % 8];
    out.resize(size);
    return out;
}

}  // namespace

WENDAR_FIGURE(io_inflate) {
    // Blocks the size of map data parcels.
    constexpr std::size_t kBlock = 16384, kBlocks = 2000;
    // All blocks are packed before any timing starts, 2000 of 16384 bytes, so a pass of either
    // side unpacks 32,768,000 bytes.
    std::vector<std::vector<std::uint8_t>> packed;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        const std::string text = mapLikeText(kBlock, static_cast<unsigned>(i));
        // compressBound is zlib's worst case for this input size, so the packed data fits.
        // compress2 takes the capacity in length and leaves the packed size there, to which the
        // block is then trimmed.
        std::vector<std::uint8_t> block(compressBound(kBlock));
        uLongf length = block.size();
        ::compress2(block.data(), &length, reinterpret_cast<const Bytef*>(text.data()), kBlock, 6);
        block.resize(length);
        packed.push_back(std::move(block));
    }
    std::vector<std::uint8_t> out(kBlock);
    base::CPCompress* codec = new base::CPZLib;
    const double ours = bench::seconds(
        [&] {
            for (const auto& block : packed) {
                std::uint32_t length = kBlock;
                // The blocks were packed above; only the time counts here.
                (void)codec->decompress(out.data(), length, block.data(), static_cast<std::uint32_t>(block.size()));
                bench::keep(out[0]);
            }
        },
        5);
    const double theirs = bench::seconds(
        [&] {
            for (const auto& block : packed) {
                // Set anew for each block: uncompress reads it as the room in the output and
                // overwrites it with the size unpacked.
                uLongf length = kBlock;
                ::uncompress(out.data(), &length, block.data(), block.size());
                bench::keep(out[0]);
            }
        },
        5);
    delete codec;
    // A ratio of times over the same blocks, so 1.2 means that CPZLib took a fifth longer than
    // plain zlib.
    bench::report("io.inflate_vs_zlib", ours / theirs);
}

WENDAR_FIGURE(io_xml) {
    ScratchFile file("_model.xml");
    {
        // The enclosing block ends the stream's life, which flushes and closes the document before
        // either parser opens it.
        std::ofstream out(file.host, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ROOT_TAG>\r\n";
        std::mt19937 rng(11);
        std::size_t written = 0;
        // The shift binds tighter than the comparison, so the limit is 20,971,520 bytes. Records
        // are written whole, and the last may run past it.
        for (int r = 0; written < 20u << 20; ++r) {
            std::string rec = "<style id=\"" + std::to_string(r) + "\" name=\"droga krajowa " +
                              std::to_string(rng() % 100) + "\">\r\n";
            for (int i = 0; i < 4; ++i)
                rec += " <pen width=\"" + std::to_string(rng() % 9) + "\" color=\"0x" + std::to_string(rng() % 999999) +
                       "\" scale=\"" + std::to_string(rng() % 20) + "\"/>\r\n";
            // The high bytes are single characters under the ISO-8859-1 declaration above; read as
            // UTF-8 they would be malformed. The \x64 is escaped too, because a plain d after \xF3
            // would be taken as another hex digit of that escape.
            rec += " <label>Nazwa \xB3\xF3\x64\x9F</label>\r\n</style>\r\n";
            out << rec;
            written += rec.size();
        }
        out << "</ROOT_TAG>";
    }
    // Both sides in turn, so that a busy spell of the machine slows both alike.
    constexpr int kRounds = 5;
    // Opening the file and creating the parser belong to the time measured, as they do on the
    // expat side.
    const auto ours = [&] {
        base::CPDiskFile disk;
        bench::require(disk.open(file.path.c_str(), base::kFileShareRead), "opening the document");
        base::CPXMLParser parser(&disk);
        bench::require(parser.seekFirstElement(), "the first element");
        base::CPXMLTag* tag = nullptr;
        std::size_t records = 0;
        while (base::succeeded(parser.parseNextElement(&tag))) ++records;
        bench::keep(records);
    };
    // No handlers are set, so expat only scans and checks the document: the time holds no work on
    // its contents.
    const auto theirs = [&] {
        XML_Parser parser = XML_ParserCreate("ISO-8859-1");
        const int fd = ::open(file.host.c_str(), O_RDONLY);
        char buffer[8192];
        // A read shorter than the buffer is taken as the file's last chunk, and is passed to expat
        // as final.
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            XML_Parse(parser, buffer, static_cast<int>(n), n < static_cast<ssize_t>(sizeof buffer));
        // Ends the document when its length is a multiple of 8192: 16384 bytes come as two full
        // reads and then 0, so the loop marks no chunk as final.
        XML_Parse(parser, buffer, 0, 1);
        ::close(fd);
        XML_ParserFree(parser);
    };
    const auto [oursSeconds, theirsSeconds] = bench::alternatingSeconds(ours, theirs, kRounds);
    bench::report("io.xml_vs_expat", oursSeconds / theirsSeconds);
}

WENDAR_FIGURE(io_archive) {
    ScratchFile file("_stream.bin");
    // Counted by hand from the field sizes; it limits the writing, tells the reader when to stop
    // and gives the size for the rate.
    std::uint64_t bytes = 0;
    {
        base::CPDiskFile disk;
        bench::require(disk.open(file.path.c_str(), base::kFileWrite | base::kFileCreate), "creating the stream");
        // Declared after the file, so it is destroyed first, while the file object still exists.
        base::CPArchive out(&disk, base::kArchiveStore);
        const base::CPString name(u"Aleje Jerozolimskie");
        for (std::uint32_t i = 0; bytes < 100u << 20; ++i) {
            // An object record: class id, a few integers, coordinates, a name.
            out << std::uint16_t{50} << i << std::int32_t(i * 7) << std::uint8_t(i) << std::int16_t(-3) << 52.25 << 21.0
                << 1.5f << name;
            // 76 bytes a record, 38 of them the 19 characters of the name at two bytes each. The
            // loop stops after 1,379,706 records, at 104,857,656 bytes.
            bytes += 2 + 4 + 4 + 1 + 2 + 8 + 8 + 4 + 5 + 2 * 19;
        }
    }
    const double took = bench::seconds(
        [&] {
            base::CPDiskFile disk;
            bench::require(disk.open(file.path.c_str(), base::kFileShareRead), "opening the stream");
            base::CPArchive in(&disk, base::kArchiveLoad);
            // These types choose the extraction operators, so they and their order must mirror the
            // fields written above.
            std::uint16_t id;
            std::uint32_t u;
            std::int32_t s;
            std::uint8_t b;
            std::int16_t h;
            double x, y;
            float f;
            base::CPString name;
            // The step must equal the writer's 76 bytes. Nothing else ends the loop, so a field
            // added to the record has to be counted in both places.
            for (std::uint64_t done = 0; done < bytes; done += 2 + 4 + 4 + 1 + 2 + 8 + 8 + 4 + 5 + 2 * 19) {
                in >> id >> u >> s >> b >> h >> x >> y >> f >> name;
            }
            bench::keep(u);
        },
        1);
    // Units of 1,048,576 bytes per second; higher is better here, unlike in the two ratios above.
    bench::report("io.archive_mb_s", static_cast<double>(bytes) / (1 << 20) / took);
}
