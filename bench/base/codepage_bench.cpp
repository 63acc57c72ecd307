// Converting code page 1250 text to UTF-16: ours against iconv on the same 10 MB.

#include <iconv.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/text/code_page.h"
#include "support/figures.h"

namespace {

/// Polish-looking text: words of ASCII and Polish letters, spaces, punctuation and line breaks.
std::string cp1250Text(size_t size) {
    static const unsigned char letters[] =
        "abcdefghijklmnoprstuwyzABCDEFGHIJKLMNOPRSTUWYZ"
        "\xA5\xB9\xC6\xE6\xCA\xEA\xA3\xB3\xD1\xF1\xD3\xF3\x8C\x9C\x8F\x9F\xAF\xBF";
    std::mt19937 rng(2012);
    // The upper bound is inclusive and sizeof counts the closing zero, so the last letter sits at
    // sizeof letters - 2.
    std::uniform_int_distribution<int> pick(0, sizeof letters - 2);
    std::uniform_int_distribution<int> wordLength(1, 10);
    std::string text;
    // A separator may still be added when the words already fill the text, which then reaches size
    // + 1 until the resize below.
    text.reserve(size + 1);
    while (text.size() < size) {
        for (int n = wordLength(rng); n > 0 && text.size() < size; --n)
            text.push_back(static_cast<char>(letters[pick(rng)]));
        const int r = static_cast<int>(rng() % 16);
        text.push_back(r == 0 ? '\n' : r == 1 ? ',' : ' ');
    }
    text.resize(size);
    return text;
}

}  // namespace

WENDAR_FIGURE(base_codepage) {
    const size_t size = 10u << 20;
    const std::string text = cp1250Text(size);
    // The extra unit holds the closing zero, which both sides convert along with the text.
    std::vector<char16_t> ours(size + 1), theirs(size + 1);

    const double oursSeconds = bench::seconds(
        [&] {
            const int n = base::codePageToWide(1250, ours.data(), text.c_str(), static_cast<int>(ours.size()));
            bench::keep(n);
        },
        5);

    iconv_t cd = iconv_open("UTF-16LE", "CP1250");
    // iconv_open reports failure as -1 cast to iconv_t, not as null.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "iconv has no CP1250; base.codepage_vs_iconv not measured\n");
        return;
    }
    const double iconvSeconds = bench::seconds(
        [&] {
            // Null buffers put the descriptor back into its initial state before each pass.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // iconv moves the pointers and lowers the counts it is given, so all four are set
            // afresh for each pass.
            char* in = const_cast<char*>(text.c_str());
            size_t inLeft = size + 1;
            char* out = reinterpret_cast<char*>(theirs.data());
            size_t outLeft = theirs.size() * sizeof(char16_t);
            iconv(cd, &in, &inLeft, &out, &outLeft);
            bench::keep(outLeft);
        },
        5);
    iconv_close(cd);

    // A difference is only printed; the ratio is still reported, and below 1 it means that ours
    // took less time.
    if (ours != theirs) std::fprintf(stderr, "base.codepage_vs_iconv: the two conversions differ\n");
    bench::report("base.codepage_vs_iconv", oursSeconds / iconvSeconds);
}
