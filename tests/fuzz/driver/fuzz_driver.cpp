// Runs a fuzz target (LLVMFuzzerTestOneInput) without libFuzzer.
//
//   fuzz_NAME [--runs=N] [--seed=S] [--max-len=L] [FILE...]
//
// Files named on the command line are fed as they are. Otherwise the driver
// feeds N inputs: random bytes and byte-level mutations of the corpus files
// (the folder named by FUZZ_CORPUS, if set). The seed is fixed by default, so
// a failure repeats; a crash or sanitizer report is the failure.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void mutate(std::vector<uint8_t>& bytes, std::mt19937_64& rng, size_t maxLen) {
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i) {
        switch (rng() % 5) {
        case 0:  // flip a bit
            if (!bytes.empty()) bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:  // set an interesting byte
            if (!bytes.empty()) {
                static constexpr uint8_t interesting[] = {0, 1, 0x7f, 0x80, 0xff, '<', '>', '=', '\n', '"'};
                bytes[rng() % bytes.size()] = interesting[rng() % sizeof interesting];
            }
            break;
        case 2:  // truncate
            if (!bytes.empty()) bytes.resize(rng() % bytes.size());
            break;
        case 3:  // insert random bytes
            if (bytes.size() < maxLen) {
                const size_t at = bytes.empty() ? 0 : rng() % (bytes.size() + 1);
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng()));
            }
            break;
        default:  // overwrite a 32-bit word with an extreme value
            if (bytes.size() >= 4) {
                static constexpr uint32_t extremes[] = {0, 0xffffffffu, 0x7fffffffu, 0x80000000u, 0x10000u};
                const uint32_t v = extremes[rng() % 5];
                std::memcpy(&bytes[rng() % (bytes.size() - 3)], &v, 4);
            }
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 10000;
    uint64_t seed = 0x57454e444152ull;
    size_t maxLen = 4096;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--runs=", 0) == 0)
            runs = std::strtol(arg.c_str() + 7, nullptr, 10);
        else if (arg.rfind("--seed=", 0) == 0)
            seed = std::strtoull(arg.c_str() + 7, nullptr, 10);
        else if (arg.rfind("--max-len=", 0) == 0)
            maxLen = std::strtoul(arg.c_str() + 10, nullptr, 10);
        else
            files.emplace_back(arg);
    }
    if (!files.empty()) {
        for (const auto& f : files) {
            const auto bytes = readFile(f);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        }
        std::printf("%zu inputs replayed\n", files.size());
        return 0;
    }

    std::vector<std::vector<uint8_t>> corpus;
    if (const char* dir = std::getenv("FUZZ_CORPUS")) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
            if (entry.is_regular_file()) corpus.push_back(readFile(entry.path()));
    }
    std::mt19937_64 rng(seed);
    std::vector<uint8_t> input;
    for (long run = 0; run < runs; ++run) {
        if (!corpus.empty() && rng() % 4 != 0) {
            input = corpus[rng() % corpus.size()];
            mutate(input, rng, maxLen);
        } else {
            input.resize(rng() % (maxLen + 1));
            for (auto& b : input) b = static_cast<uint8_t>(rng());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%ld inputs run\n", runs);
    return 0;
}
