// Humlet: plays one sound in the background for the navigation program and
// ends. The program controls it through named events only.

#include <string>

#include "platform/os/device.h"
#include "platform/os/process.h"
#include "player/command_line.h"
#include "player/sound_player.h"

int main(int argc, char** argv) {
    platform::Device device;
    std::string message;
    if (platform::Device::find(device, message) == 0) platform::useDevice(std::move(device));

    player::PlayerCommand command;
    if (!player::parseCommandLine(platform::commandLine(argc, argv), command)) return 0;
    player::SPPlayerState state;
    player::initPlayerState(state, player::soundCards());
    player::playFile(state, command.path, command.entry);
    return 0;
}
