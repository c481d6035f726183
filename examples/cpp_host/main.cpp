// A C++ host of the engine, built against the installed CMake package
// (README.md, "Use it from C++"):
//   vantor_host <scene file> <out.png> [<out.pdf>]
// It creates an engine with the Device audio context whose base path is the
// scene file's folder, loads the scene from the file, adds a caption (Latin
// and Han text: the default font and the bundle's fallback font) and the
// picture logo.png from beside the scene to its first page, and exports the
// page as a PNG (and as a PDF when one is named). Then it gives the page a
// second of a 440 Hz tone and plays it through the system's default sound
// output for half a second; a system whose sound output does not start is
// said so and plays nothing. It ends with status 1, naming the error, when
// a step fails.
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "api/qor.h"
#include "api/settings_types.h"

namespace {

template <typename T>
T valueOf(qor::QORResult<T> result, const char* step) {
  if (!result.hasValue()) throw std::runtime_error(std::string(step) + ": " + result.error().getMessageText());
  if constexpr (!std::is_void_v<T>) return std::move(result).value();
}

// Runs frames until a callback has set `answer`: methods that finish
// through a callback may answer in a later update.
template <typename T>
T await(qor::QOR& engine, std::optional<T>& answer) {
  while (!answer) {
    engine.update();
    if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::move(*answer);
}

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One second of a 440 Hz tone at half scale, as raw 32-bit float stereo
// frames at 48000 Hz, in a buffer of the engine.
std::string toneBuffer(qor::QOR& engine) {
  std::vector<float> samples(2 * 48000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i / 2) / 48000.0));
  }
  const auto size = std::uint32_t(samples.size() * sizeof(float));
  auto bytes = std::make_unique<std::byte[]>(size);
  std::memcpy(bytes.get(), samples.data(), size);
  const std::string uri = valueOf(engine.createBuffer(), "createBuffer");
  valueOf(engine.setBufferData(uri, 0, qor::types::Data(std::move(bytes), size)), "setBufferData");
  return uri;
}

// Exports `block` in the format `mimeType` to the file `path`.
void exportToFile(qor::QOR& engine, qor::Block block, const std::string& mimeType, const char* path) {
  std::optional<qor::QORResult<qor::types::Data>> exported;
  engine.exportToBuffer(block, mimeType, [&](qor::QORResult<qor::types::Data> data) { exported = std::move(data); },
                        qor::ExportOptions{});
  const auto data = valueOf(await(engine, exported), "exportToBuffer");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.bytes.get()), data.size);
  std::cout << "vantor_host: wrote " << path << " (" << data.size << " bytes)" << std::endl;
}

// Plays the page's sound through the default output for half a second; a
// system whose output does not start plays nothing.
void play(qor::QOR& engine, qor::Block page) {
  const auto sound = valueOf(engine.create("audio"), "create");
  valueOf(engine.setString(sound, "audio/fileURI", toneBuffer(engine)), "setString");
  valueOf(engine.appendChild(page, sound), "appendChild");
  if (auto started = engine.startAudioOutputDevice(); !started.hasValue()) {
    std::cout << "vantor_host: no sound output: " << started.error().getMessageText() << std::endl;
    return;
  }
  valueOf(engine.setPlaying(page, true), "setPlaying");
  for (const auto start = std::chrono::steady_clock::now();
       std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500);) {
    engine.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double played = valueOf(engine.getPlaybackTime(page), "getPlaybackTime");
  engine.setAppIsPaused(true);
  if (played < 0.1) throw std::runtime_error("the page did not play (at " + std::to_string(played) + " s)");
  std::cout << "vantor_host: played the page's sound to " << played << " s" << std::endl;
}

void run(const char* sceneFile, const char* pngFile, const char* pdfFile) {
  // The scene's relative URIs name files beside it: its folder, a plain
  // path of any name, is the base path.
  qor::settings::QORSettings settings;
  settings.basePath = std::filesystem::absolute(sceneFile).parent_path().string();
  // The offscreen context that draws on the processor (the Node.js module's
  // 'cpu'), which takes the size of its surface.
  auto engine = valueOf(qor::QOR::createEngine(qor::compute::ContextType::OffscreenCPU,
                                               std::tuple<std::uint32_t, std::uint32_t>(1, 1),
                                               qor::audio::AudioContextType::Device, settings),
                        "createEngine");

  std::optional<qor::QORResult<unsigned int>> loaded;
  engine->loadSceneFromString(readFile(sceneFile), [&](qor::QORResult<unsigned int> scene) { loaded = std::move(scene); });
  valueOf(await(*engine, loaded), "loadSceneFromString");
  const auto pages = valueOf(engine->findByType("page"), "findByType");
  if (pages.empty()) throw std::runtime_error("the scene has no page");
  const auto page = pages.front();
  // A caption in the default font, which the engine reads from its bundle,
  // and in the bundle's fallback font for the Han characters.
  const auto caption = valueOf(engine->create("text"), "create");
  valueOf(engine->setString(caption, "text/text", "A star \u661F"), "setString");
  valueOf(engine->setWidth(caption, 400), "setWidth");
  valueOf(engine->appendChild(page, caption), "appendChild");
  // A picture named relative to the base path.
  const auto fill = valueOf(engine->createFill("image"), "createFill");
  valueOf(engine->setString(fill, "fill/image/imageFileURI", "logo.png"), "setString");
  const auto logo = valueOf(engine->create("graphic"), "create");
  valueOf(engine->setShape(logo, valueOf(engine->createShape("rect"), "createShape")), "setShape");
  valueOf(engine->setFill(logo, fill), "setFill");
  valueOf(engine->setPositionX(logo, 560), "setPositionX");
  valueOf(engine->setPositionY(logo, 280), "setPositionY");
  valueOf(engine->setWidth(logo, 64), "setWidth");
  valueOf(engine->setHeight(logo, 64), "setHeight");
  valueOf(engine->appendChild(page, logo), "appendChild");

  exportToFile(*engine, page, "image/png", pngFile);
  if (pdfFile != nullptr) exportToFile(*engine, page, "application/pdf", pdfFile);
  play(*engine, page);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: vantor_host <scene file> <out.png> [<out.pdf>]\n";
    return 2;
  }
  try {
    run(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
  } catch (const std::exception& error) {
    std::cerr << "vantor_host: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
