/*
 * Checks the two ways a URI is resolved: by joining it onto the settings' base path, or by asking
 * a resolver that the host installs. The joining rule is tested on its own through the static
 * defaultResolve and again through resolve, which reports by callback. An installed resolver
 * replaces the rule altogether, may call back later and has its answers passed on as they are, a
 * relative one with a warning in the log.
 */
#include "engine/resources/uri_resolver_service.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/logger/logger_service.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::uriresolver {
namespace {

// Keeps each written line whatever its level, so that a test can count the lines and search them.
class KeepingLogger : public logger::ILoggerService {
 public:
  KeepingLogger() { threshold = logger::LogLevel::Trace; }
  void write(logger::LogLevel, const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

const char* kRelativeWarning = "URI resolver returned a relative URI. It should return an absolute URI with a scheme.";

// A blank base path, a URI with a scheme of its own, or either side failing to parse leaves the
// URI unchanged. Otherwise one slash joins the paths, whichever side brings it, and the base's
// query and fragment go to the end: base?v=2#top with a.png gives base/a.png?v=2#top.
TEST(URIResolverServiceTest, DefaultRuleJoinsRelativeUrisOntoTheBasePath) {
  struct Case {
    const char* basePath;
    const char* uri;
    const char* expected;
  } cases[] = {
      {"", "images/a.png", "images/a.png"},
      {"   ", "images/a.png", "images/a.png"},
      {"file:///data/assets", "images/a.png", "file:///data/assets/images/a.png"},
      {"file:///data/assets/", "images/a.png", "file:///data/assets/images/a.png"},
      {"file:///data/assets", "/images/a.png", "file:///data/assets/images/a.png"},
      // A plain folder path joins as its file URI.
      {"/data/assets", "images/a%20b.png?v=2", "file:///data/assets/images/a%20b.png?v=2"},
      {"/data/assets/", "/images/a.png", "file:///data/assets/images/a.png"},
      {"https://cdn.example/base?v=2#top", "a.png", "https://cdn.example/base/a.png?v=2#top"},
      {"https://cdn.example", "a.png", "https://cdn.example/a.png"},
      {"file:///data", "https://h/a.png", "https://h/a.png"},
      {"file:///data", "buffer://3", "buffer://3"},
      {"file:///data", "bundle://qor/a.png", "bundle://qor/a.png"},
      {"file:///data", "caf\xC3\xA9.png", "caf\xC3\xA9.png"},  // does not parse
      {"http://[bad", "a.png", "a.png"},                           // base does not parse
  };
  for (const auto& c : cases) {
    settings::QORSettings settings;
    settings.basePath = c.basePath;
    EXPECT_EQ(URIResolverService::defaultResolve(settings, c.uri), c.expected) << c.basePath << " + " << c.uri;
  }
}

TEST(URIResolverServiceTest, WithoutAResolverTheAnswerComesBeforeReturning) {
  URIResolverService service;
  KeepingLogger logger;
  settings::QORSettings settings;
  settings.basePath = "file:///data/assets";
  std::optional<std::string> answer;
  // The answer starts empty, so the check below fails unless the callback has run by the time
  // resolve returns.
  service.resolve(logger, settings, "images/a.png", [&](QORResult<std::string> result) { answer = *result; });
  EXPECT_EQ(answer, "file:///data/assets/images/a.png");
}

TEST(URIResolverServiceTest, AnInstalledResolverDecidesAlone) {
  URIResolverService service;
  KeepingLogger logger;
  settings::QORSettings settings;
  settings.basePath = "file:///data/assets";

  // The host answers later, as an asynchronous resolver does.
  std::vector<std::pair<std::string, ResolveCallback>> asked;
  // Only stores the callback, so that the test decides when each request is answered.
  service.setResolver([&](const std::string& uri, ResolveCallback done) { asked.emplace_back(uri, std::move(done)); });

  std::vector<std::string> answers;
  std::vector<std::string> errors;
  auto collect = [&](QORResult<std::string> result) {
    if (result.hasValue()) {
      answers.push_back(*result);
    } else {
      errors.push_back(std::string(result.error().id()));
    }
  };
  service.resolve(logger, settings, "a.png", collect);
  service.resolve(logger, settings, "b.png", collect);
  service.resolve(logger, settings, "c.png", collect);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_TRUE(answers.empty());

  asked[0].second(std::string("https://host/a.png"));
  asked[1].second(std::string("relative/b.png"));
  asked[2].second(makeError(ErrorId::BINDING_URI_RESOLVER_PROMISE_REJECTED));
  // The relative answer comes through unjoined although a base path is set, and the rejection
  // reaches the caller as an error instead of falling back to the rule.
  EXPECT_EQ(answers, (std::vector<std::string>{"https://host/a.png", "relative/b.png"}));
  EXPECT_EQ(errors, std::vector<std::string>{"BINDING.URI_RESOLVER_PROMISE_REJECTED"});
  // One line for three results: only the relative URI is warned about.
  ASSERT_EQ(logger.lines.size(), 1u);
  EXPECT_NE(logger.lines[0].find(kRelativeWarning), std::string::npos);

  // An empty function brings the base path rule back.
  service.setResolver({});
  std::optional<std::string> answer;
  service.resolve(logger, settings, "d.png", [&](QORResult<std::string> result) { answer = *result; });
  EXPECT_EQ(answer, "file:///data/assets/d.png");
}

}  // namespace
}  // namespace qor::uriresolver
