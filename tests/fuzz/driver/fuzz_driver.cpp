// Runs a fuzz target (LLVMFuzzerTestOneInput) without libFuzzer.
//
//   fuzz_NAME [--runs=N] [--seed=S] [--max-len=L] [FILE...]
//
// Files named on the command line are fed as they are. Otherwise the driver
// feeds N inputs: random bytes and byte-level mutations of the corpus files
// (the folders named by FUZZ_CORPUS, separated by ':'). The seed is fixed by
// default, so a failure repeats; a crash or sanitizer report is the failure.
// The input that failed is written to `failure-<seed>-<run>.bin` in the folder
// named by FUZZ_FAILURES (else the working folder), so that it can be replayed
// and kept as a test case.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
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

extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// What the failure handler writes: set before each input, read only on the way down.
const uint8_t* gInput = nullptr;
size_t gInputSize = 0;
char gFailurePath[4096] = "";

// Runs on a fatal signal or a sanitizer report; uses only calls that are safe there.
void saveFailingInput() {
    if (gFailurePath[0] == '\0' || !gInput) return;
    const int fd = ::open(gFailurePath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < gInputSize) {
        const ssize_t n = ::write(fd, gInput + done, gInputSize - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    static const char note[] = "fuzz driver: the failing input is saved in ";
    [[maybe_unused]] auto w1 = ::write(2, note, sizeof note - 1);
    [[maybe_unused]] auto w2 = ::write(2, gFailurePath, std::strlen(gFailurePath));
    [[maybe_unused]] auto w3 = ::write(2, "\n", 1);
}

void onFatalSignal(int signal) {
    saveFailingInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchForFailures() {
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, onFatalSignal);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(saveFailingInput);
}

void runOne(const std::vector<uint8_t>& input, uint64_t seed, long run) {
    const char* dir = std::getenv("FUZZ_FAILURES");
    std::snprintf(gFailurePath, sizeof gFailurePath, "%s/failure-%llu-%ld.bin", dir && *dir ? dir : ".",
                  static_cast<unsigned long long>(seed), run);
    gInput = input.data();
    gInputSize = input.size();
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

std::vector<std::string> corpusFolders() {
    std::vector<std::string> folders;
    const char* list = std::getenv("FUZZ_CORPUS");
    if (!list) return folders;
    std::string rest = list;
    for (size_t at = 0; at <= rest.size();) {
        const size_t end = std::min(rest.find(':', at), rest.size());
        if (end > at) folders.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    return folders;
}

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
    watchForFailures();
    if (!files.empty()) {
        for (const auto& f : files) {
            const auto bytes = readFile(f);
            // A replayed file that fails is already on disk: name it and do not copy it.
            gInput = nullptr;
            std::fprintf(stderr, "replaying %s\n", f.c_str());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        }
        std::printf("%zu inputs replayed\n", files.size());
        return 0;
    }

    std::vector<std::vector<uint8_t>> corpus;
    // Whole data files can be large; mutating those is the coverage-guided fuzzer's work.
    constexpr std::uintmax_t kLargestSeed = 1 << 20;
    for (const auto& dir : corpusFolders()) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
            if (entry.is_regular_file(ec) && entry.file_size(ec) <= kLargestSeed)
                corpus.push_back(readFile(entry.path()));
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
        runOne(input, seed, run);
    }
    std::printf("%ld inputs run\n", runs);
    return 0;
}
