// The import's workers end to end: a source fetched from a loopback server
// and read, then the chosen points' pictures and sounds downloaded, the data
// generated and installed into the device application's folders, with the
// page's answers played by a small stand-in for its timer.

#include "manager/app/import_worker.h"

#include <atomic>
#include <thread>

#include "config/translation.h"
#include "device_fixture.h"
#include "import_page_stand_in.h"
#include "manager/app/import_config.h"
#include "manager/app/import_library.h"
#include "manager/app/import_progress.h"
#include "manager/app/manager.h"
#include "platform/os/event.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/http_server.h"

namespace {

using base::CPString;
using manager::SPImportProgress;
using testsupport::slurp;

// Converts real UTF-8, since the texts compared here may hold more than ASCII.
CPString text(const std::string& utf8) { return CPString(platform::fromUtf8(utf8).c_str()); }
// Gives a standard string, which compares directly with literals and with translated messages.
std::u16string wide(const CPString& s) { return s.getTextPtr(); }

// Builds three points at latitudes 50.00, 50.01 and 50.02, one for each media case: a picture that
// the server has, a picture that it answers with 404, and a sound. The host is passed in so that
// the links lead back to the test's own server.
std::string gpx(const std::string& host) {
    std::string points;
    const char* names[] = {"Zamek", "Ratusz", "Muzeum"};
    for (int i = 0; i < 3; ++i) {
        points += "<wpt lat=\"50.0" + std::to_string(i) + "\" lon=\"19.9\"><name>" + names[i] + "</name>";
        if (i == 0) points += "<link href=\"" + host + "/img/zamek.jpg\"><type>image</type></link>";
        if (i == 1) points += "<link href=\"" + host + "/img/gone.jpg\"><type>image</type></link>";
        if (i == 2) points += "<link href=\"" + host + "/snd/muzeum.ogg\"><type>audio</type></link>";
        // Category 12 is the one that SetUp puts into the configuration. The prefix is declared on
        // the root element, which the parser needs to accept these names.
        points += "<extensions><fgpx:wpt-ext><fgpx:wendar kategoriaId=\"12\"/></fgpx:wpt-ext></extensions></wpt>";
    }
    return "<gpx version=\"1.1\" xmlns:fgpx=\"urn:wendar\">" + points + "</gpx>";
}

// Runs the import in its two halves: load fetches a source into the configuration, and process
// turns the chosen points into files on the card. The configuration is one shared object that
// outlives a test, so SetUp puts it into a known state, and a test that loads twice clears the
// points in between.
class ImportWorker : public testsupport::DeviceLink {
public:
    void SetUp() override {
        DeviceLink::SetUp();
        // This file is what makes the folder count as an installed application; a test below
        // removes it and the import then refuses to install.
        std::ofstream(folder_ / "storage" / "SD Card" / "Wendar" / "wendar.ini") << "[Wendar]\nVersion=2.1\n";
        config().pois.clear();
        config().categories = {{CPString(u"Zabytki"), 12, 7311}};
        // On this string class empty() clears the text; isEmpty() is the question.
        config().sourceMediaArchive.empty();
        config().dataDestination = CPString(u"Maps\\");
        config().soundDestination = CPString(u"Sounds\\");
        config().pictureDestination = CPString(u"Maps\\");
        run_.workFolder = hostPath(pc_.path());
        run_.successPauseMs = 0;
        server_.answer("/points.gpx", 200, "text/xml", gpx(server_.url("")));
        server_.answer("/img/zamek.jpg", 200, "image/jpeg", std::string("\xff\xd8\xff\xe0 zamek", 10));
        server_.answer("/img/gone.jpg", 404, "text/html", "none");
        server_.answer("/snd/muzeum.ogg", 200, "audio/ogg", "OggS muzeum");
    }
    void TearDown() override {
        // The manager keeps a pointer to the fixture's card, so it has to go before the base class
        // takes the device down.
        manager::deleteManager();
        DeviceLink::TearDown();
    }
    static manager::CPImportPOIConfig& config() { return manager::getImportPOIConfig(); }
    std::filesystem::path app() { return folder_ / "storage" / "SD Card" / "Wendar"; }

    // Runs the loading worker on the test's own thread, so the configuration is filled when it
    // returns. The block is marked as running first, since a cleared flag means a cancelled run.
    // The source stays in the fixture, where tests read the name of the stored copy.
    int load(const std::string& path) {
        source_.address = text(server_.url(path));
        SPImportProgress block;
        block.running = 1;
        return manager::importLoadThread(block, source_, run_);
    }
    std::vector<CPString> process(const std::u16string& stopAt = {}) {
        manager::CPManager& manager = manager::createManager(CPString(), CPString());
        manager.chosenStorage = &card();
        // The result is not looked at here: when there is no application, the worker itself has to
        // report it.
        manager.findApplication(card());
        SPImportProgress block;
        std::vector<CPString> failures;
        {
            testsupport::PageStandIn page(block);
            page.stopAt = stopAt;
            manager::importProcessThread(&block, run_);
            failures = page.failures;
        }
        return failures;
    }

    testsupport::HttpServer server_;
    manager::SPImportSource source_;
    manager::SPImportRun run_;
};

TEST_F(ImportWorker, ReadsAGpxFileAtAnAddressAndKeepsItsCopy) {
    load("/points.gpx");
    ASSERT_EQ(config().pois.size(), 3u);
    // The copy goes into a GPX folder under the work folder, named after the last part of the
    // address.
    EXPECT_EQ(source_.file, hostPath(pc_ / "GPX" / "points.gpx"));
    // Loading counts links without fetching them, so the picture that answers 404 is included: two
    // picture links and one sound among three points.
    EXPECT_EQ(config().pictureLinks, 2u);
    EXPECT_EQ(config().pointsWithSound, 1u);
    // As files from the web mostly come: a declaration and a comment before the root.
    server_.answer("/declared.gpx", 200, "text/xml; charset=utf-8",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- exported -->\n" + gpx(server_.url("")));
    // Cleared before each further load, so that three points can only come from the file just
    // read.
    config().pois.clear();
    load("/declared.gpx");
    EXPECT_EQ(config().pois.size(), 3u);
    EXPECT_EQ(source_.file, hostPath(pc_ / "GPX" / "declared.gpx"));
    // Served under the name GPX has of its own.
    server_.answer("/typed.gpx", 200, "application/gpx+xml", gpx(server_.url("")));
    config().pois.clear();
    load("/typed.gpx");
    EXPECT_EQ(config().pois.size(), 3u);
    EXPECT_EQ(source_.file, hostPath(pc_ / "GPX" / "typed.gpx"));
    // Served as a plain web server serves a file whose kind it does not know.
    server_.answer("/plain.gpx", 200, "application/octet-stream", gpx(server_.url("")));
    // The check of a typed address and the load itself must agree on this type; otherwise an
    // address could be refused that would have loaded.
    EXPECT_TRUE(manager::isValidImportAddress(text(server_.url("/plain.gpx"))));
    config().pois.clear();
    load("/plain.gpx");
    EXPECT_EQ(config().pois.size(), 3u);
    EXPECT_EQ(source_.file, hostPath(pc_ / "GPX" / "plain.gpx"));
}

TEST_F(ImportWorker, FollowsALibraryIndexToItsPointsAndArchive) {
    // The index has two links with different fates: the points file is read into the
    // configuration, while the .mfs file is only stored and its path remembered as the media
    // archive.
    server_.answer("/lib/wendar.xml", 200, "application/xml",
                   "<?xml version=\"1.0\"?><wendar><metadata about=\"Zabytki\" icon=\"x.jpg\"><link href=\"" +
                       server_.url("/points.gpx") + "\"/><link href=\"" + server_.url("/lib/zabytki.mfs") +
                       "\"/></metadata></wendar>");
    server_.answer("/lib/zabytki.mfs", 200, "application/binary", "MFS1");
    load("/lib");  // no answer there: the library index is asked for next
    EXPECT_EQ(config().pois.size(), 3u);
    EXPECT_EQ(config().sourceMediaArchive, hostPath(pc_ / "GPX" / "zabytki.mfs"));
    config().pois.clear();
    server_.answer("/lib/", 200, "text/html", "<html><a href=\"wendar.xml\">wendar.xml</a></html>");
    load("/lib/");  // the folder lists itself: its index is asked for all the same
    EXPECT_EQ(config().pois.size(), 3u);
    // A plain web server, which knows neither .gpx nor .mfs files, gives both the type of any file.
    server_.answer("/plain/wendar.xml", 200, "application/xml",
                   "<wendar><metadata about=\"Zabytki\"><link href=\"" + server_.url("/plain/z.gpx") +
                       "\"/><link href=\"" + server_.url("/plain/z.mfs") + "\"/></metadata></wendar>");
    // Both links come with the same type here, so the type cannot tell the points from the
    // archive.
    server_.answer("/plain/z.gpx", 200, "application/octet-stream", gpx(server_.url("")));
    server_.answer("/plain/z.mfs", 200, "application/octet-stream", "MFS1");
    config().pois.clear();
    load("/plain/");
    EXPECT_EQ(config().pois.size(), 3u);
    // The name differs from the first archive's, so a path left over from the earlier load would
    // fail here.
    EXPECT_EQ(config().sourceMediaArchive, hostPath(pc_ / "GPX" / "z.mfs"));
}

TEST_F(ImportWorker, OffersTheFavouriteLibrariesWhosePictureCanBeShown) {
    server_.answer("/zabytki/wendar.xml", 200, "text/xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<wendar><metadata about=\"Zabytki\" icon=\"" +
                       server_.url("/zabytki/button.jpg") + "\"/></wendar>");
    server_.answer("/zabytki/button.jpg", 200, "image/jpeg", "\xff\xd8\xff\xe0 button");
    // This library is left out because its icon is a PNG named without a host; the third address
    // has no index at all. The one that remains was given with a trailing slash, so that form of
    // address works as well.
    server_.answer("/szlaki/wendar.xml", 200, "text/xml",
                   "<wendar><metadata about=\"Szlaki\" icon=\"button.png\"/></wendar>");
    const auto entries = manager::readPOILibraryIndex(
        {text(server_.url("/szlaki")), text(server_.url("/zabytki/")), text(server_.url("/nowhere"))});
    ASSERT_EQ(entries.size(), 1u) << "only a library with a JPEG picture gets a button";
    EXPECT_EQ(wide(entries[0].about), u"Zabytki");
    EXPECT_EQ(entries[0].favourite, 1u);
    std::filesystem::path picture;
    // The entry holds a path in the manager's own form, which is turned into a host path before
    // the standard library can open it; 0 means that this worked.
    ASSERT_EQ(platform::paths().toHost(entries[0].picture.getTextPtr(), picture), 0u);
    EXPECT_EQ(slurp(picture), "\xff\xd8\xff\xe0 button");
    // The call leaves the picture behind as a file for its caller, so the test takes it away.
    std::filesystem::remove(picture);
}

// The address typed on the source page: a GPX file or a library, whichever XML type the server gives it.
TEST_F(ImportWorker, AcceptsAnAddressThatServesAGpxFileOrALibraryIndex) {
    server_.answer("/typed.gpx", 200, "application/gpx+xml", gpx(server_.url("")));
    // An index that lists nothing is enough: the address is judged by its index answering, not by
    // what the index offers.
    server_.answer("/lib/wendar.xml", 200, "application/xml", "<wendar><metadata/></wendar>");
    server_.answer("/photo.jpg", 200, "image/jpeg", "\xff\xd8\xff\xe0");
    EXPECT_TRUE(manager::isValidImportAddress(text(server_.url("/typed.gpx"))));
    EXPECT_TRUE(manager::isValidImportAddress(text(server_.url("/lib")))) << "its index answers";
    EXPECT_TRUE(manager::isValidImportAddress(text(server_.url("/points.gpx"))));
    EXPECT_FALSE(manager::isValidImportAddress(text(server_.url("/photo.jpg"))));
    EXPECT_FALSE(manager::isValidImportAddress(text(server_.url("/nowhere/wendar.xml"))));
}

// Three ways to fail: sound XML with a foreign root, a GPX root that breaks off, and no answer.
// None may leave a partly read point behind, as the points are not cleared between the rounds.
TEST_F(ImportWorker, SourcesThatAreNeitherGpxNorLibraryGiveNoPoints) {
    server_.answer("/other.xml", 200, "text/xml", "<?xml version=\"1.0\"?><kml/>");
    server_.answer("/broken.gpx", 200, "text/xml", "<gpx><wpt");
    for (const char* path : {"/other.xml", "/broken.gpx", "/missing.gpx"}) {
        load(path);
        EXPECT_TRUE(config().pois.empty()) << path;
    }
}

TEST_F(ImportWorker, InstallsThePointsTheirPicturesAndSoundsOnTheDevice) {
    load("/points.gpx");
    const auto failures = process();
    ASSERT_EQ(failures.size(), 1u) << "the missing picture is put to the user, and skipped";
    // The status shown to the user names the address that failed; find gives -1 when the text is
    // absent.
    EXPECT_NE(failures[0].find(text(server_.url("/img/gone.jpg")).getTextPtr()), -1);
    EXPECT_TRUE(std::filesystem::exists(app() / "Maps" / "gpx.kvdf"));
    EXPECT_TRUE(std::filesystem::exists(app() / "Maps" / "gpx.qsi"));
    // A sound is stored as a file of its own under the last part of its address, while pictures
    // are packed into one archive beside the points.
    EXPECT_EQ(slurp(app() / "Sounds" / "muzeum.ogg"), "OggS muzeum");
    const std::string archive = slurp(app() / "Maps" / "gpx.mfs");
    EXPECT_EQ(archive.substr(0, 4), "MFS1");
    EXPECT_NE(archive.find("zamek"), std::string::npos);
}

TEST_F(ImportWorker, PointsWithoutPicturesTakeTheEarlierImportsArchiveAway) {
    load("/points.gpx");
    process();
    ASSERT_TRUE(std::filesystem::exists(app() / "Maps" / "gpx.mfs"));
    // Kept to compare with later: the second import writes to the same file name, so its existence
    // alone would prove nothing.
    const std::string earlier = slurp(app() / "Maps" / "gpx.kvdf");
    server_.answer(
        "/plain.gpx", 200, "text/xml",
        "<gpx version=\"1.1\" xmlns:fgpx=\"urn:wendar\"><wpt lat=\"50.1\" lon=\"19.9\"><name>Brama</name>"
        "<extensions><fgpx:wpt-ext><fgpx:wendar kategoriaId=\"12\"/></fgpx:wpt-ext></extensions></wpt></gpx>");
    config().pois.clear();
    config().sourceMediaArchive.empty();  // as the source page starts a new import
    load("/plain.gpx");
    ASSERT_EQ(config().pois.size(), 1u);
    const auto failures = process();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(failures.empty()) << platform::toUtf8(failures.front().getTextPtr());
    EXPECT_NE(slurp(app() / "Maps" / "gpx.kvdf"), earlier) << "the new points are in";
    EXPECT_FALSE(std::filesystem::exists(app() / "Maps" / "gpx.mfs")) << "no pictures of the earlier points stay";
}

TEST_F(ImportWorker, WithoutTheDeviceApplicationNothingIsInstalled) {
    load("/points.gpx");
    // Removed after the load, which does not need the device, and before process looks for the
    // application.
    std::filesystem::remove(app() / "wendar.ini");
    const auto failures = process();
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(wide(failures.back()), kernel::translate(u"APP_GLOBAL_FIND_APPLICATION_FAIL"));
    EXPECT_FALSE(std::filesystem::exists(app() / "Maps"));
}

TEST_F(ImportWorker, ACancelledImportInstallsNothing) {
    load("/points.gpx");
    std::filesystem::create_directories(app() / "Maps");
    std::ofstream(app() / "Maps" / "gpx.kvdf") << "earlier points";
    // Each round cancels at a different stage, first while the points are generated, then the
    // picture archive. The names are translated because the block holds the text as the user sees
    // it. In both cases the earlier points must survive and no index file may appear.
    for (const char16_t* step : {u"APP_IMPORTPOI_GENERATEPOI", u"APP_IMPORTPOI_GENERATEMFS"}) {
        process(kernel::translate(step));
        EXPECT_EQ(slurp(app() / "Maps" / "gpx.kvdf"), "earlier points") << platform::toUtf8(step);
        EXPECT_FALSE(std::filesystem::exists(app() / "Maps" / "gpx.qsi"));
    }
}

TEST_F(ImportWorker, AFullCardKeepsThePointsThatWereThere) {
    load("/points.gpx");
    std::filesystem::create_directories(app() / "Maps");
    std::ofstream(app() / "Maps" / "gpx.kvdf") << "earlier points";
    // These 2,999,000 bytes leave too little room on the fixture's card for the import, so it must
    // fail before the old points are replaced.
    std::ofstream(app() / "filler", std::ios::binary) << std::string(2999000, 'f');
    const auto failures = process();
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(wide(failures.back()), kernel::translate(u"APP_IMPORTPOI_NOTENOUGH_MEMORY"));
    EXPECT_EQ(slurp(app() / "Maps" / "gpx.kvdf"), "earlier points");
}

TEST_F(ImportWorker, ALinkThatClimbsOutOfItsFolderIsStoredInsideItUnderTheNameThePointKeeps) {
    // Three folders deep, so that what a link's "..\" climbs to still lies inside the test's own folder, where a
    // folder of the user's stands to be written into.
    const std::filesystem::path work = pc_ / "a" / "b" / "c" / "work", outside = pc_ / "a" / "b" / "outside";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(outside);
    run_.workFolder = hostPath(work);
    // The part after the last slash is a climbing path. Joined as it is to the Images folder in
    // work, three steps up lead through work and c to b, and from there into the outside folder
    // made above.
    const std::string picture = "/x/..\\..\\..\\outside\\a.jpg", sound = "/s/..\\..\\..\\outside\\b.ogg";
    // The request goes out with the link's dots resolved, as a browser sends it.
    server_.answer("/outside/a.jpg", 200, "image/jpeg", std::string("\xff\xd8\xff\xe0 climbing", 13));
    // Has contents of its own, so the search for "dots" below would show if this link's picture
    // had been packed.
    server_.answer("/outside", 200, "image/jpeg", std::string("\xff\xd8\xff\xe0 dots", 9));
    server_.answer("/outside/b.ogg", 200, "audio/ogg", "OggS climbing");
    server_.answer(
        "/climbing.gpx", 200, "text/xml",
        "<gpx version=\"1.1\" xmlns:fgpx=\"urn:wendar\"><wpt lat=\"50.1\" lon=\"19.9\"><name>Baszta</name>"
        "<link href=\"" +
            server_.url(picture) +
            "\"><type>image</type></link>"
            "<link href=\"" +
            server_.url(picture + "/..") +
            "\"><type>image</type></link>"
            "<link href=\"" +
            server_.url(sound) +
            "\"><type>audio</type></link>"
            "<extensions><fgpx:wpt-ext><fgpx:wendar kategoriaId=\"12\"/></fgpx:wpt-ext></extensions></wpt></gpx>");
    load("/climbing.gpx");
    ASSERT_EQ(config().pois.size(), 1u);
    const auto failures = process();
    EXPECT_TRUE(failures.empty()) << platform::toUtf8(failures.front().getTextPtr());

    // The folder started empty, so any entry in it means that a download escaped.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    for (const std::filesystem::path& root : {pc_.path(), folder_.path()})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file()) {
                // Looks at the whole path of regular files only, as the folder itself exists by
                // design. On a host where a backslash is an ordinary character, this also catches
                // a file whose name swallowed the link's folders.
                EXPECT_EQ(entry.path().string().find("outside"), std::string::npos) << entry.path();
            }
    // Only what follows the last separator of either kind is kept as the file name.
    EXPECT_EQ(slurp(work / "Images" / "a.jpg"), std::string("\xff\xd8\xff\xe0 climbing", 13));
    EXPECT_EQ(slurp(app() / "Sounds" / "b.ogg"), "OggS climbing");
    // The archive holds the picture under the name that the point's media text gives it; the link whose last piece
    // is ".." names no picture and is not fetched.
    const std::string archive = slurp(app() / "Maps" / "gpx.mfs");
    EXPECT_NE(archive.find("climbing"), std::string::npos);
    EXPECT_EQ(archive.find("dots"), std::string::npos);
    EXPECT_NE(archive.find("a.jpg"), std::string::npos);
    EXPECT_EQ(archive.find(".."), std::string::npos);
}

}  // namespace
