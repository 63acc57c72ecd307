#pragma once

// The frame of a tool that draws pictures into a folder at build time:
//
//   TOOL OUTPUT_FOLDER
//
// The folder is made when it is missing, and every picture is written into it as a 24-bit BMP file.

#include "platform/gfx/bitmap.h"

#include <filesystem>
#include <functional>

namespace picturetool {

/// A folder that receives the pictures of one run of a tool.
class PictureFolder {
public:
    PictureFolder(const char* tool, std::filesystem::path folder) : tool_(tool), folder_(std::move(folder)) {}

    /// Writes the picture as a 24-bit BMP file of that name; false, and the reason on stderr, when nothing was drawn
    /// or the file cannot be written.
    bool save(const char* name, const platform::BitmapRef& bitmap) const;

private:
    const char* tool_;
    std::filesystem::path folder_;
};

/// Runs a tool: takes the output folder from the command line and makes it, then lets `draw` save its pictures.
/// The exit code: 0 when every picture was written, 1 when the folder cannot be made or `draw` failed, 2 for a
/// wrong command line.
int run(int argc, char** argv, const char* tool, const std::function<bool(const PictureFolder&)>& draw);

}  // namespace picturetool
