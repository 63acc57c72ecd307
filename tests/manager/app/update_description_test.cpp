/*
 * Loads update descriptions through CPManager and checks the components and data sets they leave
 * in it. The fixture first lays out a small source tree, and its tests then write an update.xml
 * beside it and pass that path in the program's own form. Source paths in the XML are looked up
 * below the update folder next to the description, so the sizes and destinations checked come from
 * that tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "manager/app/manager.h"
#include "manager/app/update_manifest.h"
#include "platform/os/path.h"
#include "support/test_data.h"

namespace {

using base::CPString;
using manager::CPManager;

// The folders are made first because an output stream does not create them. Binary mode keeps each
// file as long as its text, which the component sizes count on.
void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

CPString programPath(const std::filesystem::path& host) { return CPString(platform::paths().fromHost(host).c_str()); }

// Sorted, so that the checks do not hang on the order in which files are collected; expected lists
// must be in sorted order too.
std::vector<std::u16string> destinations(const manager::CPUpdateComponent& component) {
    std::vector<std::u16string> out;
    for (const auto& file : component.files) out.emplace_back(file.destination.getTextPtr());
    std::sort(out.begin(), out.end());
    return out;
}

// A description beside its folder of sources, as the installation source lays it out.
class UpdateDescription : public ::testing::Test {
protected:
    // The lengths tell which files were counted: 7 and 5 under App, 100 and 40 under Maps, 7 under
    // Extra.
    void SetUp() override {
        write(folder_ / "update" / "App" / "Wendar", "program");
        write(folder_ / "update" / "App" / "Skin" / "skin.xml", "skin!");
        write(folder_ / "update" / "Maps" / "PL" / "pl.kvdf", std::string(100, 'p'));
        write(folder_ / "update" / "Maps" / "DE" / "de.kvdf", std::string(40, 'd'));
        write(folder_ / "update" / "Extra" / "DE" / "de.qsi", std::string(7, 'q'));
    }
    CPString description(const std::string& text) {
        write(folder_ / "update.xml", text);
        return programPath(folder_ / "update.xml");
    }
    testsupport::TempFolder folder_;
};

TEST_F(UpdateDescription, CollectsComponentsAndDataSets) {
    CPManager manager;
    const std::string longName(300, 'x');
    ASSERT_EQ(manager.loadUpdateFile(description(R"(<?xml version="1.0" encoding="UTF-8"?>
<WendarManager>
  <WendarUpdate>
    <Version major="1" minor="2" control="3"/>
    <Update about="Wendar" source="App\" destination="Wendar\" type="application" version="2.1" optional="TRUE"/>
    <Update about="Mapa Polski" serial="PL-01" source="Maps\" destination="Wendar\Maps\" type="Data" optional="true">
      <Exclude path="DE"/>
      <Include source="Extra\" destination="Wendar\Maps\"/>
      <Other/>
    </Update>
    <Update about=")" + longName + R"(" source="Nothing\"/>
  </WendarUpdate>
  <WendarDataSets>
    <Set about="Polska" path="Wendar\Maps\PL\" removeable="false"><Exclude path="Wendar\Maps\PL\user\"/></Set>
    <Any about="Niemcy" path="Wendar\Maps\DE\" removeable="maybe"/>
    <Set path="Wendar\Maps\"/>
  </WendarDataSets>
</WendarManager>)")),
              1);
    const auto& components = manager.updateDescription.components();
    ASSERT_EQ(components.size(), 3u);
    const auto& app = *components[0];
    EXPECT_EQ(app.type, manager::kComponentApplication);
    // TRUE reads as 0 here, while true gives 1 for the maps below, so the case of the value
    // matters.
    EXPECT_EQ(app.optional, 0);
    EXPECT_EQ(app.version, u"2.1");
    // Both files under App: 7 + 5 bytes.
    EXPECT_EQ(app.size, 12u);
    EXPECT_EQ(destinations(app), (std::vector<std::u16string>{u"Wendar\\Skin\\skin.xml", u"Wendar\\Wendar"}));

    const auto& maps = *components[1];
    EXPECT_EQ(maps.type, manager::kComponentOther);
    EXPECT_EQ(maps.optional, 1);
    EXPECT_EQ(maps.identifier, u"PL-01");
    // 100 bytes of pl.kvdf plus 7 of de.qsi. The 40 of de.kvdf fall to the Exclude, which does not
    // reach the file that the Include adds under the same DE folder.
    EXPECT_EQ(maps.size, 107u) << "the excluded country goes, the later include stays";
    EXPECT_EQ(destinations(maps),
              (std::vector<std::u16string>{u"Wendar\\Maps\\DE\\de.qsi", u"Wendar\\Maps\\PL\\pl.kvdf"}));
    EXPECT_TRUE(components[2]->description.isEmpty()) << "a name too long for its buffer";
    EXPECT_TRUE(components[2]->files.empty());

    // Element names do not matter here, so Any counts like Set, while the third entry has no about
    // and is dropped.
    ASSERT_EQ(manager.dataSets.size(), 2u);
    EXPECT_EQ(manager.dataSets[0].description, u"Polska");
    EXPECT_EQ(manager.dataSets[0].removable, 0);
    ASSERT_EQ(manager.dataSets[0].excludedPaths.size(), 1u);
    EXPECT_EQ(manager.dataSets[1].removable, 1);
}

TEST_F(UpdateDescription, RefusesPathsThatLeaveTheirFoldersAndKeepsTheRest) {
    CPManager manager;
    EXPECT_EQ(manager.loadUpdateFile(description(R"(<WendarManager><WendarUpdate>
    <Update about="Up" source="..\..\" destination="Wendar\"/>
    <Update about="Out" source="App\" destination="..\..\etc\"/>
    <Update about="Drive" source="App\" destination="C:\Windows\"/>
    <Update about="Include" source="App\" destination="Wendar\"><Include source="Maps\" destination="\Windows\"/></Update>
    <Update about="Good" source="App\" destination="Wendar\"/>
  </WendarUpdate><WendarDataSets>
    <Set about="Root" path="\"/><Set about="Up" path="Wendar\..\..\x"/><Set about="Ok" path="Wendar\Maps\"/>
  </WendarDataSets></WendarManager>)")),
              0);
    // One bad path costs the whole component: the entry named Include has a good source and
    // destination of its own, but goes because its inner Include is rooted.
    ASSERT_EQ(manager.updateDescription.components().size(), 1u);
    EXPECT_EQ(manager.updateDescription.components()[0]->description, u"Good");
    // The path of the second set goes one folder down and two up, so it ends above its root and is
    // refused like the bare backslash.
    ASSERT_EQ(manager.dataSets.size(), 1u);
    EXPECT_EQ(manager.dataSets[0].description, u"Ok");
}

TEST_F(UpdateDescription, ToleratesMissingAndPartialDescriptions) {
    CPManager manager;
    // A missing file gives 1, as the full description in the first test does, so the return value
    // alone does not tell whether anything was loaded.
    EXPECT_EQ(manager.loadUpdateFile(programPath(folder_ / "none.xml")), 1);
    EXPECT_TRUE(manager.updateDescription.components().empty());
    EXPECT_EQ(manager.loadUpdateFile(description("<WendarManager><WendarDataSets><S about='A' path='B\\'/>"
                                                 "</WendarDataSets></WendarManager>")),
              0);
    EXPECT_EQ(manager.dataSets.size(), 1u) << "the data sets are read even without components";
    EXPECT_EQ(manager.loadUpdateFile(description("<WendarManager><WendarUpdate><Update about='A'/>")), 0);
    EXPECT_EQ(manager.loadUpdateFile(programPath(folder_.path())), 0) << "a folder is no description";
}

// An unknown or empty name is no error but gives kComponentOther, as Data with a capital did
// above.
TEST(ComponentType, IsExactAndCaseSensitive) {
    EXPECT_EQ(manager::parseComponentType("application"), manager::kComponentApplication);
    EXPECT_EQ(manager::parseComponentType("data"), manager::kComponentData);
    EXPECT_EQ(manager::parseComponentType("poi"), manager::kComponentPoi);
    EXPECT_EQ(manager::parseComponentType("POI"), manager::kComponentOther);
    EXPECT_EQ(manager::parseComponentType(""), manager::kComponentOther);
}

}  // namespace
