/*
 * Runs the project's shell functions through runChild to lay out the device folder, and turns
 * their outcome into a path or a message.
 */
#include "support/demo_device.h"

#include "support/child_process.h"

namespace testsupport {

std::filesystem::path layOutDemoDevice(const std::filesystem::path& demo, const std::string& sourceRoot,
                                       const std::string& buildRoot, std::string& message, bool realMap) {
    ChildProgram script;
    script.argv = {"/usr/bin/env"};
    // Removes the inherited variable, so the script does not see the real data.
    if (!realMap) script.argv.insert(script.argv.end(), {"-u", "WENDAR_TEST_DATA"});
    // The argument after the script text becomes $0, which spares quoting the path inside it.
    script.argv.insert(script.argv.end(),
                       {"bash", "-c",
                        "source \"$0/scripts/lib/common.sh\" && source \"$0/scripts/lib/demo-device.sh\" && "
                        "wendar_demo_device",
                        sourceRoot});
    script.environment = {{"WENDAR_DEMO", demo.string()}, {"WENDAR_BIN", buildRoot}};
    // Building the real country's map takes longer than laying out the sample town.
    const ChildOutcome outcome = runChild(script, std::chrono::minutes(realMap ? 10 : 5));
    // A timeout or a fatal signal leaves -1 here, so both count as failures.
    if (outcome.exitCode != 0) {
        message = "the demo device could not be laid out: " + outcome.output;
        return {};
    }
    return demo / "device";
}

}  // namespace testsupport
