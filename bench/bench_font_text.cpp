// bench_font_text: placing, wrapping and counting the lines of long texts made of many short
// lines (and of many unclosed "<"), which must grow linearly with the text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/gfx/Font.h"

using namespace OstrinEngine;

namespace {

// Built on the first call and then reused, so later calls and every timed iteration measure only
// the text work; not guarded against calls from several threads at once.
ostFont& MetricsFont() {
    static ostFont font;
    static bool made = false;
    if (!made) {
        // Codes 32 to 126, space included, each 8 pixels wide and advancing 8, so a line of n
        // characters spans 8n pixels.
        for (char32_t code = 32; code < 127; ++code) {
            ostFont::SGlyph glyph;
            glyph.page = 0;
            glyph.width = glyph.xAdvance = 8;
            glyph.height = 10;
            font.AddGlyph(code, glyph);
        }
        font.SetHeight(10);
        font.SetBitmapMetrics(true);
        made = true;
    }
    return font;
}

// Each line gets its own "\n": Lines(2, u"ab") gives u"ab\nab\n".
std::u16string Lines(int count, const std::u16string& line) {
    std::u16string text;
    for (int i = 0; i < count; ++i) text += line + u"\n";
    return text;
}

void BM_LayoutShortLines(benchmark::State& state) {
    // range(1) picks the variant: 0 gives plain lines, 1 ends each line with an unclosed "<".
    const std::u16string text = Lines(static_cast<int>(state.range(0)), state.range(1) ? u"a line <" : u"a line");
    std::vector<ostFont::SGlyphPlacement> out;
    for (auto _ : state) {
        out.clear();
        MetricsFont().Layout(0, 0, OSTTEXT_CENTER, text, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0));
}
// Four line counts times two variants: eight runs.
BENCHMARK(BM_LayoutShortLines)->ArgsProduct({{1000, 10000, 30000, 100000}, {0, 1}});

void BM_WrapOneLongLine(benchmark::State& state) {
    std::u16string text;
    for (int i = 0; i < state.range(0); ++i) text += u"word <";
    // At 8 pixels a character, even 100000 "word <" pieces (4800000 pixels) stay far under the 1e9
    // width.
    for (auto _ : state) benchmark::DoNotOptimize(MetricsFont().WrapText(1e9f, text, nullptr));
    state.SetComplexityN(state.range(0));
}
// Runs at 1000, 10000 and 100000 words, fitted for growth against N.
BENCHMARK(BM_WrapOneLongLine)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

void BM_CountLinesOfOneLongLine(benchmark::State& state) {
    std::u16string text;
    for (int i = 0; i < state.range(0); ++i) text += u"word ";
    for (auto _ : state) benchmark::DoNotOptimize(MetricsFont().GetLineCountWide(1e9f, text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CountLinesOfOneLongLine)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
