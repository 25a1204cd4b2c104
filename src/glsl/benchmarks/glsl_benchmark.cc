// Parsing and printing a shader: the full parse (preprocessing with
// `#moj_import` placeholders), the plain parse, and each preset, over a
// fragment shader of the size of a game's larger core shaders.
#include <benchmark/benchmark.h>

#include <string>

#include "src/glsl/moj_import_placeholders.h"
#include "src/glsl/parser.h"
#include "src/glsl/preprocessor.h"
#include "src/glsl/printer.h"

namespace marrowkit::glsl {
namespace {

// Builds the same source on each call, so all benchmarks work on identical input and their rates
// can be compared.
std::string shader() {
  std::string text =
      "#version 150\n"
      "#moj_import <fog.glsl>\n"
      "#moj_import <light.glsl>\n"
      "uniform sampler2D Sampler0;\n"
      "layout(std140) uniform Block { mat4 ModelViewMat; vec4 ColorModulator; float GameTime; };\n"
      "in vec4 vertexColor;\nin vec2 texCoord0;\nin float vertexDistance;\nout vec4 fragColor;\n";
  // The number makes each function name distinct, shade0 to shade39; the repeated body gives the
  // text its size.
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    text += "vec4 shade" + n +
            "(vec4 color, vec2 uv) {\n"
            "    // Darken towards the edges, then tint.\n"
            "    float edge = smoothstep(0.0, 0.25, min(uv.x, 1.0 - uv.x)) * (1.0 - 0.5 * uv.y);\n"
            "    for (int k = 0; k < 4; k++) {\n"
            "        if (color.a < 0.1 * float(k)) { discard; } else { color.rgb *= 0.98; }\n"
            "    }\n"
            "    return vec4(mix(color.rgb, vec3(0.2, 0.3, 0.4), edge), color.a) * ColorModulator;\n"
            "}\n";
  }
  text +=
      "void main() {\n"
      "    vec4 color = texture(Sampler0, texCoord0) * vertexColor;\n"
      "    fragColor = shade0(color, texCoord0);\n"
      "}\n";
  return text;
}

void BM_FullParse(benchmark::State& state) {
  const std::string text = shader();
  for (auto _ : state) {
    // The flag and the file system are made anew in each iteration, so no import state carries
    // over; making them is part of the measured time.
    bool imports_seen = false;
    ImportPlaceholderFileSystem file_system(imports_seen);
    auto parsed = preprocess_and_parse(text, file_system, {std::string(kRelativeMarker)}, ParseOptions{});
    // Keeps the compiler from dropping a result that nothing else reads.
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FullParse);

// Takes the same text as BM_FullParse, so the gap between the two shows what preprocessing adds.
void BM_PlainParse(benchmark::State& state) {
  const std::string text = shader();
  for (auto _ : state) {
    auto parsed = parse_without_preprocessing(text, ParseOptions{});
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PlainParse);

void BM_Print(benchmark::State& state, const PrinterSettings& settings) {
  const std::string text = shader();
  // Parsed once outside the loop, so that only printing is timed.
  auto unit = parse_without_preprocessing(text, ParseOptions{});
  for (auto _ : state) {
    // A fresh string makes each print start from an empty buffer, and its growth counts towards
    // the time.
    std::string out;
    print_translation_unit(*unit, settings, out);
    benchmark::DoNotOptimize(out);
  }
  // Counts bytes of source, not of output, so the presets share one base although their outputs
  // may differ in length.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
// Registers BM_Print once per preset; the second argument becomes the suffix of the benchmark's
// name, as in BM_Print/compact.
BENCHMARK_CAPTURE(BM_Print, compact, kCompactPrinterSettings);
BENCHMARK_CAPTURE(BM_Print, readable, kReadablePrinterSettings);

}  // namespace
}  // namespace marrowkit::glsl

BENCHMARK_MAIN();
